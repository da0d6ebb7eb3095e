// How the app ends: closing the window when the store cannot be written, a signal whose final save fails,
// losing the display under a real window, and what is left of the window once the run is over.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "AppRunSupport.h"
#include "Model/ProjectController.h"
#include "Model/ProjectModel.h"
#include "PrivateDisplay.h"
#include "platform/foundation/Timer.h"
#include "platform/store/PersistentContainer.h"
#include "platform/store/SQLite.h"
#include "platform/ui/containers/AlertController.h"

// Last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>

extern char** environ;

using namespace quorbel;

namespace {

// No file can grow while it lives: every write to the store fails as on a full disk ("database or disk
// is full").
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// The ids of the projects a later start finds in the store.
std::vector<std::string> storedProjectIDs() {
    std::vector<std::string> ids;
    auto container = modeltest::projectsContainer(store::PersistentContainer::defaultDirectoryURL());
    for (const auto& project : container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest()))
        if (auto id = project->id())
            ids.push_back(id->uuidString());
    return ids;
}

class EndingTest : public apptest::AppRunTest {
protected:
    EndingTest() : AppRunTest("ending") {}
};

TEST_F(EndingTest, ClosingTheWindowWhenTheStoreCannotBeWrittenAsksBeforeTheChangesAreLost) {
    struct Case {
        const char* answer;
        bool storedInTheEnd;
    } cases[] = {{"Cancel", true}, {"Yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        start();
        auto editor = openBlankProject();
        ASSERT_TRUE(editor);
        auto& app = ui::Application::shared();
        std::shared_ptr<ui::AlertController> alert;
        {
            FullDisk full;
            delegate->window()->onCloseRequest();
            EXPECT_FALSE(app.isTerminating()) << "the window stays";
            alert = presented<ui::AlertController>();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title, "Error");
            EXPECT_EQ(alert->message,
                      "There was an error saving the project. Do you wish to continue closing "
                      "the editor and lose all the changes?");
            EXPECT_EQ(app.applicationState(), ui::ApplicationState::active);
            if (std::string(c.answer) == "Cancel") {
                snapshot("1-failed-save-on-close.png");
                delegate->window()->onCloseRequest();
                EXPECT_EQ(topPresented(), alert) << "one question at a time";
            }
            const auto& actions = alert->actions();
            auto chosen = std::find_if(actions.begin(), actions.end(),
                                       [&](const auto& a) { return a->title() == c.answer; });
            ASSERT_NE(chosen, actions.end());
            tap(alert->buttonForAction(*chosen));
            ASSERT_TRUE(waitFor([&] { return app.isTerminating() || topPresented() == nullptr; }, 60));
        }
        if (std::string(c.answer) == "Cancel") {
            EXPECT_FALSE(app.isTerminating());
            EXPECT_EQ(child<EditorViewController>(), editor) << "back in the editor";
            delegate->window()->onCloseRequest(); // room on the disk again
        }
        EXPECT_TRUE(app.isTerminating());
        const auto projectID = root->projectController->model->projectMO->id()->uuidString();
        // The defaults file cannot be written either while the disk is full: what the process holds.
        const auto reopenKey = foundation::UserDefaults::standard()->string(AppShell::opendProjectUUIDKey);
        if (c.storedInTheEnd) {
            EXPECT_EQ(storedProjectIDs(), std::vector<std::string>{projectID});
            EXPECT_EQ(reopenKey, projectID);
        } else {
            EXPECT_TRUE(storedProjectIDs().empty());
            EXPECT_EQ(reopenKey, std::nullopt) << "no project to reopen";
        }
        quit();
        std::filesystem::remove_all(store::PersistentContainer::defaultDirectoryURL());
    }
}

// The window closed while the crop screen slides away as the new project's editor opens: the question goes on
// the screen that stays, once the crop screen has gone, and is there to be answered.
TEST_F(EndingTest, ClosingTheWindowWhileAScreenSlidesAwayAsksOnTheScreenThatStays) {
    start();
    auto browser = child<HomeProjectsViewController>();
    ASSERT_TRUE(browser);
    tap(browser->newView.lock());
    auto panel = sourcePanel(*browser);
    ASSERT_TRUE(panel);
    tap(panel->tiles()[3]);
    auto crop = presented<CropViewController>();
    ASSERT_TRUE(crop);
    // Done touched by hand, so that the window is closed in the same turn, while the crop screen slides.
    auto done = apptest::findButton(crop->view(), "Done");
    ASSERT_TRUE(done);
    const ui::Point at = done->convert(done->bounds().center(), nullptr);
    ASSERT_TRUE(waitFor([&] {
        auto hit = delegate->window()->hitTest(at);
        return hit && hit->isDescendant(done.get());
    })) << "Done cannot be touched";
    delegate->window()->sendTouches({{1, ui::TouchPhase::began, at}});
    delegate->window()->sendTouches({{1, ui::TouchPhase::ended, at}});
    ASSERT_TRUE(crop->isBeingDismissed()) << "Done does not close the crop screen";
    auto& app = ui::Application::shared();
    {
        FullDisk full;
        delegate->window()->onCloseRequest();
        EXPECT_FALSE(app.isTerminating()) << "the window stays";
        auto alert = presented<ui::AlertController>();
        ASSERT_TRUE(alert) << "no question";
        EXPECT_EQ(alert->title, "Error");
        EXPECT_EQ(alert->presentingViewController(), root) << "asked on a screen that is going";
        EXPECT_TRUE(alert->view()->window()) << "the question is not in the window";
        EXPECT_FALSE(crop->presentingViewController()) << "the crop screen stays";
        snapshot("2-closed-while-the-crop-screen-slides-away.png");
        const auto& actions = alert->actions();
        auto yes =
            std::find_if(actions.begin(), actions.end(), [](const auto& a) { return a->title() == "Yes"; });
        ASSERT_NE(yes, actions.end());
        tap(alert->buttonForAction(*yes));
        EXPECT_TRUE(waitFor([&] { return app.isTerminating(); }, 60)) << "Yes does not close the window";
    }
}

TEST_F(EndingTest, RunLetsGoOfTheWindowAndItsScreensBeforeItReturns) {
    apptest::resetAppState();
    auto delegate = AppDelegate::make(apptest::headlessOptions(2));
    std::weak_ptr<ui::Window> window;
    std::weak_ptr<ui::ViewController> screen;
    auto closer = foundation::Timer::scheduledTimer(0.5, false, [&](foundation::Timer&) {
        window = delegate->window();
        screen = window.lock()->rootViewController();
        window.lock()->onCloseRequest();
    });
    EXPECT_EQ(ui::Application::shared().run(delegate), 0);
    ASSERT_FALSE(closer->isValid()) << "the window was closed while running";
    EXPECT_TRUE(window.expired()) << "the window, its swapchain and desktop window are gone";
    EXPECT_TRUE(screen.expired()) << "the screens are gone";
    EXPECT_EQ(ui::Application::shared().delegate(), nullptr);
}

TEST(SignalEndingTest, ASignalWhoseFinalSaveFailsSaysWhatWasNotStoredAndEndsWithAFailure) {
    const struct {
        int number;
        const char* name;
    } signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& signal : signals) {
        for (const bool storeHeldByAnother : {true, false}) {
            SCOPED_TRACE(std::string(signal.name) + (storeHeldByAnother ? ", store held" : ", store free"));
            modeltest::TempHome home;
            apptest::resetAppState();
            auto options = apptest::headlessOptions();
            options.storeURL = home.path() / "Projects.sqlite";
            auto delegate = AppDelegate::make(options);
            std::shared_ptr<ProjectModel> edit;
            std::optional<store::sqlite::Database> other;
            // Once the app runs: a new project, then (as at logout) the signal.
            auto ending = foundation::Timer::scheduledTimer(0.5, false, [&](foundation::Timer&) {
                edit = std::make_shared<ProjectModel>(delegate->persistentContainer(), CropTemplate::original,
                                                      nullptr, 640, 480);
                if (storeHeldByAnother) {
                    other = store::sqlite::Database::open(options.storeURL->string(),
                                                          store::sqlite::Database::Mode::ReadWrite, nullptr);
                    if (!other || !other->exec("BEGIN EXCLUSIVE").ok())
                        ADD_FAILURE() << "another connection could not hold the store";
                }
                std::raise(signal.number);
            });
            testing::internal::CaptureStderr();
            const int status = ui::Application::shared().run(delegate);
            const std::string printed = testing::internal::GetCapturedStderr();
            ASSERT_FALSE(ending->isValid()) << "the signal was sent while running";
            const std::string line = "quorbel: the changes to the open project could not be stored: ";
            if (storeHeldByAnother) {
                EXPECT_EQ(status, AppDelegate::kChangesNotStoredStatus);
                EXPECT_NE(printed.find(line + "another program is using the projects file " +
                                       options.storeURL->string() + " (database is locked)\n"),
                          std::string::npos)
                    << printed;
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(printed.find(line), std::string::npos) << printed;
            }
            other.reset();
            auto container = modeltest::projectsContainer(home.path());
            EXPECT_EQ(container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest()).size(),
                      storeHeldByAnother ? 0u : 1u);
            edit.reset();
            delegate.reset();
            apptest::resetAppState();
        }
    }
}

using apptest::PrivateDisplay;

// The top-level window of another client on `display`, found by its title.
::Window windowNamed(Display* display, const std::string& title) {
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
        }
        XFree(children);
    }
    return found;
}

enum class DisplayLoss { serverEnds, windowDestroyedByAnotherClient };

// Runs in a child process: the app on a real window of a private display, a new project open in the
// editor and not yet stored; then the display goes. The process must end in the display-loss path.
[[noreturn]] void loseTheDisplayUnderANewProject(PrivateDisplay& display, DisplayLoss loss) {
    setenv("DISPLAY", display.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    apptest::resetAppState();
    auto options = apptest::headlessOptions(1);
    options.window.headless = false;
    auto delegate = AppDelegate::make(options);
    auto& app = ui::Application::shared();
    if (!app.launch(delegate) || delegate->window()->isHeadless())
        std::_Exit(11);
    auto root = std::dynamic_pointer_cast<ViewController>(delegate->window()->rootViewController());
    auto& loop = foundation::RunLoop::main();
    std::shared_ptr<HomeProjectsViewController> browser;
    loop.runUntil(
        [&] {
            for (const auto& c : root->children())
                if (auto b = std::dynamic_pointer_cast<HomeProjectsViewController>(c))
                    browser = b;
            return browser != nullptr;
        },
        60);
    if (!browser)
        std::_Exit(12);
    root->createProject(*browser, nullptr, CropModel::Crop{}, 640, 480);
    // The editor on screen: its first frame drawn on the real window.
    const auto framesBefore = delegate->window()->framesRendered();
    loop.runUntil(
        [&] { return root->projectController && delegate->window()->framesRendered() > framesBefore + 1; },
        60);
    if (!root->projectController)
        std::_Exit(15);
    if (loss == DisplayLoss::serverEnds) {
        display.kill();
    } else {
        Display* other = XOpenDisplay(display.name().c_str());
        const ::Window shown = other ? windowNamed(other, options.window.title) : 0;
        if (!shown)
            std::_Exit(13);
        XDestroyWindow(other, shown);
        XCloseDisplay(other);
    }
    loop.runUntil([] { return false; }, 120);
    std::_Exit(14); // the app went on as if nothing had happened
}

TEST(DisplayLossTest, LosingTheDisplaySavesTheOpenProjectBeforeTheProcessEnds) {
    const struct Case {
        DisplayLoss loss;
        const char* message;
    } cases[] = {{DisplayLoss::serverEnds, "connection to the display was lost"},
                 {DisplayLoss::windowDestroyedByAnotherClient, "window was destroyed from outside"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        modeltest::TempHome home;
        // Started here rather than in the child, so that it holds none of the child's pipes.
        PrivateDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no Xvfb";
        // The child is forked from this process, which has made no GPU device, window or thread yet:
        // everything the app uses is its own.
        EXPECT_EXIT(loseTheDisplayUnderANewProject(display, c.loss), testing::ExitedWithCode(1), c.message);
        const auto ids = storedProjectIDs();
        ASSERT_EQ(ids.size(), 1u) << "the new project is stored";
        foundation::UserDefaults onDisk(foundation::UserDefaults::standard()->filePath());
        EXPECT_EQ(onDisk.string(AppShell::opendProjectUUIDKey), ids[0]) << "and named for reopening";
    }
}

} // namespace
