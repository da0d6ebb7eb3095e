// Quorbel's entry point: the application with its delegate and one window, on the desktop or headless.
//
//   quorbel [URL...]                                  a desktop window
//   quorbel --headless --frames N --snapshot out.png  renders N frames offscreen, writes the last one, exits
//
// A start that cannot go on (another instance, a home folder or store that cannot be used, no window)
// says why on standard error, on the desktop also in a message window, and exits with a status of its own.
// It lets go of the home folder and the temporary folder before that window shows, and a termination
// signal while it shows ends the window with the start, unless the start was started ignoring it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/SingleInstanceLock.h"
#include "App/StartRefusal.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SignalsAtStart.h"
#include "platform/foundation/TemporaryFolder.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/SDLHost.h"
#include "platform/ui/Window.h"

namespace {

using namespace quorbel;

struct Options {
    bool headless = false;
    long frames = 0;
    std::string snapshotPath;
    std::vector<std::string> urls;
    bool valid = true;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            o.frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || o.frames < 1)
                o.valid = false;
        } else if (arg == "--snapshot" && i + 1 < argc) {
            o.snapshotPath = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            o.urls.push_back(arg);
        } else {
            o.valid = false;
        }
    }
    return o;
}

bool writeSnapshot(ui::Window& window, const std::string& path) {
    auto image = window.snapshot();
    if (!image)
        return false;
    auto png = graphics::encodePNG(*image);
    if (!png)
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return static_cast<bool>(out);
}

// What a start that cannot go on says, made by `make` with whether a message window can be shown: on the
// desktop, with a display there. A headless start never looks at the display. A display that takes
// connections and never answers is said too, as a desktop start says it; none named, or none listening, is
// as usual for a start from a terminal as it is for a headless one.
StartRefusal refusal(bool headless, const std::function<StartRefusal(bool displayAvailable)>& make) {
    if (headless)
        return make(false);
    const auto display = ui::SDLHost::checkDisplay();
    auto refused = make(!display.unreachable);
    if (display.silent)
        refused.windowNotShown = display.unreachable;
    return refused;
}

// Ends a start that cannot go on, after saying why. Nothing is left to protect, so the home folder and the
// temporary folder are let go before the message window, which waits for a person: a start meanwhile is
// not told that this one runs.
int endStart(const StartRefusal& refusal, std::unique_ptr<SingleInstanceLock>& instance) {
    instance.reset();
    foundation::TemporaryFolder::letGo();
    return refusal.present();
}

// The launch's own status when it could not go on, after saying why.
int launchFailed(const AppDelegate& delegate, int status, std::unique_ptr<SingleInstanceLock>& instance) {
    if (const auto& failure = delegate.startFailure())
        return endStart(*failure, instance);
    return status;
}

int runFrames(ui::Application& app, const std::shared_ptr<AppDelegate>& delegate, const Options& options,
              std::unique_ptr<SingleInstanceLock>& instance) {
    if (!app.launch(delegate, options.urls))
        return launchFailed(*delegate, 1, instance);
    auto window = delegate->window();
    auto& loop = foundation::RunLoop::main();
    bool rendered = true;
    for (long frame = 0; frame < options.frames && rendered; ++frame) {
        // Ask for a frame each time: an unchanged screen is otherwise not redrawn.
        window->setNeedsRedraw();
        std::uint64_t before = window->framesRendered();
        rendered = loop.runUntil([&] { return window->framesRendered() > before; }, 60.0);
    }
    int status = 0;
    if (!rendered) {
        std::fprintf(stderr, "no frames were rendered (is a Vulkan device available?)\n");
        status = 1;
    } else if (!options.snapshotPath.empty() && !writeSnapshot(*window, options.snapshotPath)) {
        std::fprintf(stderr, "could not write %s\n", options.snapshotPath.c_str());
        status = 1;
    }
    app.terminate();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything could change them: a signal the app was started ignoring stays ignored.
    foundation::SignalsAtStart::record();
    Options options = parse(argc, argv);
    if (!options.valid) {
        std::fprintf(stderr, "usage: quorbel [--headless] [--frames N] [--snapshot out.png] [URL...]\n");
        return 2;
    }
    // Checked before anything is read or written: a second instance leaves the first one's files alone.
    std::unique_ptr<SingleInstanceLock> instance;
    auto taken = SingleInstanceLock::make(SingleInstanceLock::defaultPath());
    if (const auto* refused = std::get_if<SingleInstanceLock::Refusal>(&taken))
        return endStart(
            refusal(options.headless,
                    [&](bool display) { return StartRefusal::make(*refused, options.headless, display); }),
            instance);
    instance = std::move(std::get<std::unique_ptr<SingleInstanceLock>>(taken));
    auto& app = ui::Application::shared();
    AppDelegate::Options appOptions;
    appOptions.window.headless = options.headless;
    // Loaded at launch, before the window opens: nothing of the app is on screen yet.
    appOptions.onStoreError = [headless = options.headless, &instance](const store::StoreError& error) {
        const auto failure = StoreFailure::describe(error);
        const int status = endStart(
            refusal(headless,
                    [&](bool display) { return StartRefusal::storeFailed(failure, headless, display); }),
            instance);
        std::fflush(nullptr);
        std::exit(status);
    };
    // What the window's opening waits on without a limit of its own (the display that answered the check, the
    // session bus) stopped answering: nothing of the app runs yet, and a message window could not be shown
    // either, since its own SDL would wait on the same.
    ui::SDLHost::onOpenStalled = [](const std::string& why) {
        const int status = StartRefusal::noWindow(why, false).present();
        std::fflush(nullptr);
        std::_Exit(status);
    };
    auto delegate = AppDelegate::make(std::move(appOptions));
    if (options.frames == 0) {
        // The window and its screens are gone when it returns.
        const int status = app.run(delegate, options.urls);
        return launchFailed(*delegate, status, instance);
    }

    // A bounded run for smoke tests: launch, let the display link render N frames, snapshot, terminate.
    const int status = runFrames(app, delegate, options, instance);
    // What run() does once its loop stops: the screens, the window and their GPU objects go now, before
    // the exit handlers of the GPU device and the driver run.
    app.tearDown();
    return status;
}
