#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::ui {

class Application;
class Window;

// The app's answers to life-cycle events; every method is optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    // Asked when the person closes the window, after the background save: false keeps the app running
    // (the delegate tells the person why, e.g. that the save failed).
    virtual bool shouldTerminate(Application&) { return true; }
    // After the loop has stopped because of a signal (the desktop session ending, a kill), when nobody
    // could be asked anything: the process's exit status. Non-zero when something could not be kept; the
    // delegate says what on standard error.
    virtual int statusAfterSignal(Application&) { return 0; }
    // After the loop has stopped, before the process exits: lets go of the window and what it shows.
    virtual void tearDown(Application&) {}
    // A request to open a URL with the app; true when it was handled.
    virtual bool openURL(Application&, const std::string& /*url*/) { return false; }
    // The window the app shows; the application makes it visible after launch.
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

enum class ApplicationState : int { active = 0, inactive = 1, background = 2 };

// The process's application: owns the delegate, runs the main run loop, and turns window events into
// life-cycle calls. Closing the window (or SIGTERM/SIGINT/SIGHUP, but one the process was started ignoring,
// or losing the display) sends did-enter-background and then will-terminate before the loop stops, so the
// delegate can save.
class Application {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    ApplicationState applicationState() const { return state_; }

    // Launches: didFinishLaunching, shows the delegate's window, delivers `urls` as open-URL requests, then
    // runs the main loop until terminate(), then tears down (see tearDown()). Returns the process exit code:
    // 1 when the launch failed, the delegate's statusAfterSignal when a signal ended the run, else 0.
    int run(std::shared_ptr<ApplicationDelegate> delegate, const std::vector<std::string>& urls = {});
    // Launch steps without running the loop (tests and headless drivers run the loop themselves).
    bool launch(std::shared_ptr<ApplicationDelegate> delegate, const std::vector<std::string>& urls = {});
    // The background and terminate sequence, then stops the loop. Safe to call twice (the second does
    // nothing).
    void terminate();
    // The person closed the window: the background sequence, then the delegate may keep the app running,
    // in which case it comes back to the foreground.
    void requestTermination();
    // The display went away under the window: nothing can be shown any more, so the background save runs
    // now and the process ends with status 1.
    [[noreturn]] void displayLost();
    // Once the loop has stopped: the delegate lets go of its window (the screens, their GPU objects, the
    // swapchain and the desktop window, in that order) and the application lets go of the delegate, so
    // nothing of the window is left for the process's exit handlers.
    void tearDown();
    bool isTerminating() const { return terminating_; }
    // An open-URL request from outside (command line, desktop file).
    bool openURLRequest(const std::string& url);
    // Window minimised / restored.
    void enterBackground();
    void enterForeground();
    // Window focus lost / regained: active <-> inactive.
    void resignActive();
    void becomeActive();

    // Opens an http(s) URL with the desktop's handler through URLOpener (xdg-open, given as an argument,
    // never through a shell).
    bool open(const std::string& url);
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled);

    std::shared_ptr<Window> keyWindow() const;

    // For tests sharing a process.
    void resetForTesting();

private:
    Application() = default;
    void hookWindow(const std::shared_ptr<Window>& window);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::inactive;
    bool terminating_ = false;
    bool idleTimerDisabled_ = false;
    std::weak_ptr<Window> window_;
};

} // namespace quorbel::ui
