/*
 * Checks the app delegate's launch, save and store-failure behaviour, plus the mapping from a
 * blend-mode index to the engine's mode. Each fixture test builds a delegate from options(), which
 * points the store at a file in a temporary home and replaces the launch clients with closures
 * that append to calls. Those closures make the order of launch steps checkable as a plain list.
 * App state is reset before and after every test, so delegates from different tests never share a
 * window or run loop.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/RenderBlendingMode.h"
#include "App/ViewController.h"
#include "AppTestSupport.h"
#include "Model/ProjectModel.h"
#include "Model/ProjectsDataModel.h"
#include "Model/UIImageTransformer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/store/ValueTransformer.h"
#include "platform/ui/AnimationSystem.h"
#include "tests/Model/ModelTestSupport.h"

using namespace quorbel;

namespace {

// An app delegate on a store in a temporary home, with recording launch clients.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { apptest::resetAppState(); }
    void TearDown() override { apptest::resetAppState(); }

    AppDelegate::Options options() {
        auto o = apptest::headlessOptions();
        o.storeURL = home.path() / "Projects.sqlite";
        // Records whether UIImageTransformer was already registered when the help desk started, so
        // the launch test can tell that registration came first.
        o.clients.initializeHelpDesk = [this] {
            bool transformerReady =
                store::ValueTransformer::valueTransformer(UIImageTransformer::name) != nullptr;
            calls.push_back(transformerReady ? "helpDesk" : "helpDesk before the transformer");
        };
        o.clients.startAnalyticsSession = [this] { calls.push_back("analyticsSession"); };
        o.clients.configureAnalyticsPlatform = [this] { calls.push_back("analyticsPlatform"); };
        // A launch with no options records "social(none)", which is what a plain
        // didFinishLaunching call gives.
        o.clients.socialLaunchHook = [this](const auto& launchOptions) {
            calls.push_back(launchOptions ? "social(options)" : "social(none)");
        };
        return o;
    }

    // Reads through a container made from the home path, so it counts only projects saved to disk,
    // not unsaved ones in the delegate's context.
    std::size_t storedProjects() {
        auto container = modeltest::projectsContainer(home.path());
        return container->viewContext()->fetchObjects<ProjectМО>(ProjectМО::fetchRequest()).size();
    }

    modeltest::TempHome home;
    std::vector<std::string> calls;
};

TEST_F(AppDelegateTest, LaunchRegistersTheTransformerThenStartsTheClientsInOrder) {
    // Unregistering first means a plain "helpDesk" entry can only come from launch registering the
    // transformer itself.
    store::ValueTransformer::setValueTransformer(nullptr, UIImageTransformer::name);
    auto delegate = AppDelegate::make(options());
    EXPECT_TRUE(delegate->didFinishLaunching(ui::Application::shared()));
    EXPECT_EQ(calls, (std::vector<std::string>{"helpDesk", "analyticsSession", "analyticsPlatform",
                                               "social(none)"}));
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(std::dynamic_pointer_cast<ViewController>(delegate->window()->rootViewController()));
}

TEST_F(AppDelegateTest, BackgroundSavesPendingChangesAndWritesNothingWithoutThem) {
    auto delegate = AppDelegate::make(options());
    auto container = delegate->persistentContainer();
    EXPECT_EQ(container, delegate->persistentContainer()) << "one container for the process";
    auto file = home.path() / "Projects.sqlite";
    // The file's modification time is the probe: it is unchanged when going to the background had
    // nothing to write.
    auto before = std::filesystem::last_write_time(file);
    delegate->didEnterBackground(ui::Application::shared());
    EXPECT_EQ(std::filesystem::last_write_time(file), before);

    // Making a ProjectModel leaves an unsaved project in the container's context.
    ProjectModel project(container, CropTemplate::original, nullptr, 640, 480);
    delegate->willTerminate(ui::Application::shared());
    // willTerminate is called before didEnterBackground here, so the count stays 0 until the
    // background save.
    EXPECT_EQ(storedProjects(), 0u) << "terminating alone saves nothing";
    delegate->didEnterBackground(ui::Application::shared());
    EXPECT_FALSE(container->viewContext()->hasChanges());
    EXPECT_EQ(storedProjects(), 1u);
}

TEST_F(AppDelegateTest, ClosingTheWindowGoesToTheBackgroundFirstSoNothingIsLost) {
    auto delegate = AppDelegate::make(options());
    ASSERT_TRUE(ui::Application::shared().launch(delegate));
    ProjectModel project(delegate->persistentContainer(), CropTemplate::original, nullptr, 640, 480);
    // Terminating the application, unlike calling willTerminate alone, must save the pending
    // project.
    ui::Application::shared().terminate();
    EXPECT_EQ(storedProjects(), 1u);
}

TEST_F(AppDelegateTest, AStoreThatCannotLoadReportsOnceAndLeavesTheFileAsItWas) {
    auto o = options();
    const std::string garbage = "this is not a database, and it must stay as it is";
    std::filesystem::create_directories(home.path());
    // Bytes that are not a database are written where the store will look.
    std::ofstream(*o.storeURL, std::ios::binary) << garbage;
    int reports = 0;
    o.onStoreError = [&](const store::StoreError&) { ++reports; };
    auto delegate = AppDelegate::make(o);
    (void)delegate->persistentContainer();
    EXPECT_EQ(reports, 1);
    std::ifstream in(*o.storeURL, std::ios::binary);
    // The whole file is read back and must match the original bytes exactly.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST(RenderBlendingModeTest, IndexIsTheEngineModeOfTheSameRawValue) {
    EXPECT_EQ(renderBlendingMode(0), KRBlendingMode::normal);
    EXPECT_EQ(renderBlendingMode(1), KRBlendingMode::soflight);
    EXPECT_EQ(renderBlendingMode(7), KRBlendingMode::multiply);
    EXPECT_EQ(renderBlendingMode(10), KRBlendingMode::vividLight);
    // Indices past the last mode, like 11 here, and negative ones such as -1 all give normal.
    EXPECT_EQ(renderBlendingMode(11), KRBlendingMode::normal) << "pinLight is never produced";
    EXPECT_EQ(renderBlendingMode(-1), KRBlendingMode::normal);
}

} // namespace
