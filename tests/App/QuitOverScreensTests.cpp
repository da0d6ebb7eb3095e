// Quitting while screens are presented one over another: by the window's close button, SIGTERM or SIGINT,
// the app ends with status 0 whatever is on screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "AppTestSupport.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/ImagePickerController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ModalQueue.h"
#include "platform/ui/containers/AlertController.h"
#include "tests/Model/ModelTestSupport.h"
#include "tests/photos/PhotoFixtures.h"

using namespace quorbel;

namespace {

enum class Quit { closeWindow, terminationSignal, interruptSignal };

// One screen more on the stack: how it is brought up and when it is there.
struct Step {
    std::function<void()> bringUp;
    std::function<bool()> arrived;
};

bool arrivedOver(const std::shared_ptr<ui::ViewController>& screen) {
    return screen->presentingViewController() && !screen->isBeingPresented();
}

// Runs in a child process: the app as `main` runs it, with `depth` screens presented one over another,
// then the quit. Exits with the status run() returns. The screens: the photo picker; the picker with the
// alert it shows for a photo it cannot open; a sheet under both.
[[noreturn]] void quitOverScreens(std::size_t depth, Quit quit, const std::filesystem::path& library) {
    apptest::resetAppState();
    (void)foundation::UserDefaults::standard()->set("hasShownInstagram", true);
    auto delegate = AppDelegate::make(apptest::headlessOptions(1));
    const auto topmost = [&] {
        auto top = delegate->window()->rootViewController();
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    };
    auto sheet = std::make_shared<ui::ViewController>();
    sheet->modalPresentationStyle = ui::ModalPresentationStyle::pageSheet;
    auto picker = photos::ImagePickerController::make(photos::PhotoLibrary::make(
        {.folder = library, .authorizationFile = library.parent_path() / "photos-authorization"}));
    std::vector<Step> steps = {
        {[&] { topmost()->present(sheet, true); }, [&] { return arrivedOver(sheet); }},
        {[&] { topmost()->present(picker, true); }, [&] { return arrivedOver(picker); }},
        {[&] { delegate->window()->onDropFile((library / "empty.jpg").string()); },
         [&] {
             auto alert = std::dynamic_pointer_cast<ui::AlertController>(picker->presentedViewController());
             return alert && arrivedOver(alert);
         }},
    };
    if (depth < 2)
        steps.pop_back(); // the picker alone
    if (depth < 3)
        steps.erase(steps.begin()); // no sheet under the picker

    std::size_t next = 0;
    bool broughtUp = false;
    auto driver = foundation::Timer::scheduledTimer(0.1, true, [&](foundation::Timer& timer) {
        if (!delegate->window() || delegate->window()->modalQueue().isBusy())
            return;
        if (next < steps.size()) {
            if (!broughtUp) {
                steps[next].bringUp();
                broughtUp = true;
            } else if (steps[next].arrived()) {
                ++next;
                broughtUp = false;
            }
            return;
        }
        timer.invalidate();
        switch (quit) {
        case Quit::closeWindow:
            delegate->window()->onCloseRequest();
            break;
        case Quit::terminationSignal:
            std::raise(SIGTERM);
            break;
        case Quit::interruptSignal:
            std::raise(SIGINT);
            break;
        }
    });
    // A stack that never comes up ends the child with a status of its own rather than hanging the test.
    auto giveUp = foundation::Timer::scheduledTimer(180, false, [](foundation::Timer&) { std::_Exit(12); });
    const int status = ui::Application::shared().run(delegate);
    // What `main` does once run() returns: the process ends with that status.
    std::exit(status);
}

TEST(QuitOverScreensTest, EveryWayOfQuittingEndsCleanlyWithOneTwoOrThreeScreensPresented) {
    modeltest::TempHome home;
    const auto library = home.path() / "library";
    photos::testing::writeDamagedAndGoodPhotos(library);
    const struct {
        Quit quit;
        const char* name;
    } quits[] = {{Quit::closeWindow, "window closed"},
                 {Quit::terminationSignal, "SIGTERM"},
                 {Quit::interruptSignal, "SIGINT"}};
    for (std::size_t depth = 1; depth <= 3; ++depth) {
        for (const auto& q : quits) {
            SCOPED_TRACE(std::to_string(depth) + " presented, " + q.name);
            // Each run is a process of its own, forked before this one has made a GPU device or a thread.
            EXPECT_EXIT(quitOverScreens(depth, q.quit, library), testing::ExitedWithCode(0), "");
        }
    }
}

} // namespace
