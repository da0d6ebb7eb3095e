#include "platform/ui/Application.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SignalsAtStart.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/SDLHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/containers/URLOpener.h"

namespace quorbel::ui {

namespace {

std::atomic<bool> gTerminationSignal{false};

void onTerminationSignal(int) {
    gTerminationSignal = true;
}

} // namespace

Application& Application::shared() {
    static Application app;
    return app;
}

std::shared_ptr<Window> Application::keyWindow() const {
    return window_.lock();
}

void Application::hookWindow(const std::shared_ptr<Window>& window) {
    window_ = window;
    if (!window)
        return;
    window->onCloseRequest = [this] { requestTermination(); };
    window->onMinimize = [this] { enterBackground(); };
    window->onRestore = [this] { enterForeground(); };
    window->onFocusLost = [this] { resignActive(); };
    window->onFocusGained = [this] { becomeActive(); };
}

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate,
                         const std::vector<std::string>& urls) {
    delegate_ = std::move(delegate);
    terminating_ = false;
    SDLHost::onDisplayLost = [this] { displayLost(); };
    if (delegate_ && !delegate_->didFinishLaunching(*this))
        return false;
    if (delegate_) {
        if (auto window = delegate_->window()) {
            hookWindow(window);
            window->makeKeyAndVisible();
        }
    }
    state_ = ApplicationState::active;
    if (delegate_)
        delegate_->didBecomeActive(*this);
    for (const auto& url : urls)
        openURLRequest(url);
    return true;
}

int Application::run(std::shared_ptr<ApplicationDelegate> delegate, const std::vector<std::string>& urls) {
    // Until the window is up there is nothing to save: a signal ends the start as its default action does.
    if (!launch(std::move(delegate), urls)) {
        tearDown();
        return 1;
    }
    // SIGHUP is the end of the desktop session. One the app was started ignoring (under nohup, a shell's
    // background job's SIGINT) stays ignored: whoever started it asked it not to end that way.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        if (!foundation::SignalsAtStart::ignored(signal))
            std::signal(signal, onTerminationSignal);
    // Signals only set a flag; the loop notices it within a tenth of a second and terminates cleanly.
    bool endedBySignal = false;
    auto watcher = foundation::Timer::scheduledTimer(0.1, true, [this, &endedBySignal](foundation::Timer&) {
        if (gTerminationSignal.exchange(false)) {
            endedBySignal = true;
            terminate();
        }
    });
    if (!terminating_)
        foundation::RunLoop::main().run();
    watcher->invalidate();
    const int status = endedBySignal && delegate_ ? delegate_->statusAfterSignal(*this) : 0;
    tearDown();
    return status;
}

void Application::terminate() {
    if (terminating_)
        return;
    terminating_ = true;
    // Closing the window backgrounds the app first, as a phone does before ending it, so work is saved.
    if (state_ != ApplicationState::background)
        enterBackground();
    if (delegate_)
        delegate_->willTerminate(*this);
    foundation::RunLoop::main().stop();
}

void Application::requestTermination() {
    if (terminating_)
        return;
    if (state_ != ApplicationState::background)
        enterBackground();
    if (delegate_ && !delegate_->shouldTerminate(*this)) {
        enterForeground();
        return;
    }
    terminate();
}

void Application::displayLost() {
    terminate();
    std::fflush(nullptr);
    // Destructors and exit handlers would talk to a display that is gone.
    std::_Exit(1);
}

void Application::tearDown() {
    SDLHost::onDisplayLost = nullptr;
    if (delegate_)
        delegate_->tearDown(*this);
    window_.reset();
    delegate_.reset();
}

bool Application::openURLRequest(const std::string& url) {
    if (!delegate_)
        return false;
    return delegate_->openURL(*this, url);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::background)
        return;
    if (state_ == ApplicationState::active && delegate_)
        delegate_->willResignActive(*this);
    state_ = ApplicationState::background;
    if (delegate_)
        delegate_->didEnterBackground(*this);
}

void Application::enterForeground() {
    if (state_ != ApplicationState::background)
        return;
    if (delegate_)
        delegate_->willEnterForeground(*this);
    state_ = ApplicationState::active;
    if (delegate_)
        delegate_->didBecomeActive(*this);
}

void Application::resignActive() {
    if (state_ != ApplicationState::active)
        return;
    state_ = ApplicationState::inactive;
    if (delegate_)
        delegate_->willResignActive(*this);
}

void Application::becomeActive() {
    if (state_ != ApplicationState::inactive)
        return;
    state_ = ApplicationState::active;
    if (delegate_)
        delegate_->didBecomeActive(*this);
}

bool Application::open(const std::string& url) {
    // Web addresses only; the opener refuses malformed links and starts xdg-open without a shell.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return false;
    return URLOpener::open(url);
}

void Application::setIdleTimerDisabled(bool disabled) {
    idleTimerDisabled_ = disabled;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (disabled)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

void Application::resetForTesting() {
    SDLHost::onDisplayLost = nullptr;
    delegate_.reset();
    state_ = ApplicationState::inactive;
    terminating_ = false;
    idleTimerDisabled_ = false;
    window_.reset();
}

} // namespace quorbel::ui
