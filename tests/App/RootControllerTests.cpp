/*
 * Tests the app's root screen by launching AppDelegate with a RecordingRoot, which records reopen
 * requests instead of starting an editor session. SetUp only builds the delegate over a fresh
 * store in a temporary home. The root exists only once launch() has run the app's launch and
 * drained the main run loop. Each test sets up the store, user defaults, GPU probe or image cache
 * first, then launches and checks the root's children, its presented alert or the layout of
 * embedded views.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/AppDelegate.h"
#include "App/ViewController.h"
#include "AppTestSupport.h"
#include "HomeProjects/HomeProjectsViewController.h"
#include "Model/Hosts/AppShell.h"
#include "Model/ImageCache.h"
#include "Model/ProjectModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gpu/CapabilityProbe.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowResizing.h"
#include "platform/ui/containers/AlertController.h"
#include "tests/Model/ModelTestSupport.h"

using namespace quorbel;

namespace {

// A root that records reopens instead of starting an editor session.
class RecordingRoot : public ViewController {
public:
    static std::shared_ptr<RecordingRoot> make() {
        return std::shared_ptr<RecordingRoot>(new RecordingRoot());
    }
    // Only records the project, so a test can check which project the launch chose and how many
    // times it reopened.
    void reopenProject(const std::shared_ptr<ProjectМО>& project) override { reopened.push_back(project); }
    using ViewController::openEditor;
    std::vector<std::shared_ptr<ProjectМО>> reopened;
};

class RootControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::resetAppState();
        auto o = apptest::headlessOptions();
        o.storeURL = home.path() / "Projects.sqlite";
        // Runs when the delegate builds its window during launch, so `root` stays null until
        // launch() has been called.
        o.makeRootViewController = [this] {
            root = RecordingRoot::make();
            return root;
        };
        delegate = AppDelegate::make(o);
    }
    void TearDown() override {
        // Clears the GPU override the unsupported-GPU test installs, so later tests in the process
        // probe the real capability.
        gpu::CapabilityProbe::setOverrideForTesting(nullptr);
        apptest::resetAppState();
    }
    void launch() {
        ASSERT_TRUE(ui::Application::shared().launch(delegate));
        // Lets the work queued during launch finish, such as embedding the browser, before any
        // test checks the result.
        foundation::RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<ProjectМО> storedProject() {
        // Builds a 100 by 100 project with the original crop, then saves it so the store already
        // holds it when the app launches; each call adds one more project.
        ProjectModel model(delegate->persistentContainer(), CropTemplate::original, nullptr, 100, 100);
        delegate->saveContext();
        return model.projectMO;
    }
    bool showsBrowser() const {
        // Counts as the browser only when it is the root's sole child, so an extra embedded screen
        // also fails this check.
        return root->children().size() == 1 &&
               std::dynamic_pointer_cast<HomeProjectsViewController>(root->children().front());
    }

    modeltest::TempHome home;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<RecordingRoot> root;
};

TEST_F(RootControllerTest, FirstStartEmptiesTheUndoFolderAndShowsTheBrowser) {
    std::filesystem::create_directories(ImageCache::basePath());
    std::ofstream(ImageCache::basePath() / "1") << "stale";
    launch();
    EXPECT_FALSE(std::filesystem::exists(ImageCache::basePath()));
    EXPECT_TRUE(showsBrowser());
    EXPECT_TRUE(root->reopened.empty());
}

TEST_F(RootControllerTest, AStaleKeyShowsTheBrowserAndStaysStored) {
    (void)storedProject();
    (void)foundation::UserDefaults::standard()->set(AppShell::opendProjectUUIDKey,
                                                    "00000000-0000-0000-0000-000000000000");
    launch();
    EXPECT_TRUE(showsBrowser());
    EXPECT_TRUE(root->reopened.empty());
    // Launch leaves the stored key as it was instead of clearing it when no project matches.
    EXPECT_EQ(foundation::UserDefaults::standard()->string(AppShell::opendProjectUUIDKey),
              "00000000-0000-0000-0000-000000000000");
}

TEST_F(RootControllerTest, AMatchingKeyReopensThatProjectWithoutABrowser) {
    (void)storedProject();
    auto wanted = storedProject();
    (void)foundation::UserDefaults::standard()->set(AppShell::opendProjectUUIDKey,
                                                    wanted->id()->uuidString());
    launch();
    ASSERT_EQ(root->reopened.size(), 1u);
    EXPECT_EQ(root->reopened[0]->id(), wanted->id());
    // A reopen embeds nothing, so the browser is never added beneath the editor session.
    EXPECT_TRUE(root->children().empty());
}

TEST_F(RootControllerTest, AGpuWithoutTheNeededFeaturesGetsAnAlertWithNoWayOut) {
    gpu::CapabilityProbe::setOverrideForTesting([] { return false; });
    launch();
    // The alert comes after launch returns, so the test spins the run loop until something is
    // presented, with a bound of 30.
    foundation::RunLoop::main().runUntil([&] { return root->presentedViewController() != nullptr; }, 30);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Not supported");
    EXPECT_EQ(alert->message,
              "Your device's harware doesn't meet the minimum system requirements for the app to run.");
    // With no actions the alert offers no button, so it cannot be dismissed.
    EXPECT_TRUE(alert->actions().empty());
    EXPECT_TRUE(showsBrowser()) << "the alert stands above the embedded browser";
}

TEST_F(RootControllerTest, CreatingWithoutACropEntryIsIgnored) {
    launch();
    auto browser = std::static_pointer_cast<HomeProjectsViewController>(root->children().front());
    // A null crop entry must leave both the screens and the store untouched: nothing is pending in
    // the view context.
    root->createProject(*browser, nullptr, std::nullopt, 100, 100);
    EXPECT_TRUE(showsBrowser());
    EXPECT_FALSE(delegate->persistentContainer()->viewContext()->hasChanges());
}

// The embedded browser and editor fill the window again after each resize, so what is drawn and what is
// touched stay on the window.
TEST_F(RootControllerTest, EmbeddedScreensFollowAResizedWindow) {
    launch();
    auto window = delegate->window();
    ASSERT_TRUE(window);
    ui::transitionWindowToSize(*window, {500, 900});
    window->layoutIfNeeded();
    ASSERT_TRUE(showsBrowser());
    EXPECT_EQ(root->children().front()->view()->frame(), (ui::Rect{0, 0, 500, 900}));

    // The editor takes the browser's place, so this second resize checks the editor's frame
    // instead.
    auto editor =
        root->openEditor(std::make_shared<ProjectModel>(delegate->persistentContainer(), storedProject()));
    ui::transitionWindowToSize(*window, {340, 700});
    window->layoutIfNeeded();
    EXPECT_EQ(editor->view()->frame(), (ui::Rect{0, 0, 340, 700}));
}

} // namespace
