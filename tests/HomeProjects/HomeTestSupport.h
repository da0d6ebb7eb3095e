#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HomeProjects/ProjectsStoreHost.h"
#include "Model/ProjectsDataModel.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/containers/AlertController.h"
#include "platform/ui/containers/AppLinks.h"
#include "platform/ui/containers/URLOpener.h"
#include "platform/ui/controls/Button.h"
#include "tests/Model/ModelTestSupport.h"
#include "tests/ui/GpuUiTestSupport.h"

namespace hometest {

// The store host the screens reach: a "Projects" container in a temporary home, saved on request.
class TestStoreHost : public ProjectsStoreHost {
public:
    explicit TestStoreHost(const std::filesystem::path& folder)
        : container_(modeltest::projectsContainer(folder)) {}
    const std::shared_ptr<quorbel::store::PersistentContainer>& persistentContainer() override {
        return container_;
    }
    void saveContext() override {
        ++saves;
        (void)container_->viewContext()->save();
    }
    int saves = 0;

private:
    std::shared_ptr<quorbel::store::PersistentContainer> container_;
};

// A phone-sized window (375 × 667 pt at 2 px/pt) on the GPU with a store host; taps through the window.
class HomeScreenTest : public quorbel::ui::testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        quorbel::ui::WindowOptions options;
        options.headless = true;
        options.size = quorbel::ui::Size{375, 667};
        options.scale = 2;
        window_ = quorbel::ui::Window::make(options);
        quorbel::ui::ImageAssets::setResourcesDirectoryForTesting(std::filesystem::path(QUORBEL_SOURCE_DIR) /
                                                                  "App/resources");
        host = std::make_shared<TestStoreHost>(home.path());
        ProjectsStoreHost::setCurrent(host);
    }
    void TearDown() override {
        quorbel::ui::URLOpener::setHandlerForTesting(nullptr);
        quorbel::ui::AppLinks::setHandlerLookupForTesting(nullptr);
        ProjectsStoreHost::setCurrent({});
        quorbel::ui::ImageAssets::setResourcesDirectoryForTesting(std::nullopt);
        GpuUiTest::TearDown();
    }

    void show(const std::shared_ptr<quorbel::ui::ViewController>& controller) {
        window_->setRootViewController(controller);
        window_->makeKeyAndVisible();
        settle();
    }
    void settle(double seconds = 3) { advance(seconds); }
    void tap(const std::shared_ptr<quorbel::ui::View>& view) {
        auto b = view->bounds();
        tapAt(view->convert(quorbel::ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2},
                            nullptr));
    }
    // Lets the main queue take work from other threads (the photo library's answers) and moves the clock
    // on until `done` holds; false after `seconds` of real time.
    bool waitFor(const std::function<bool()>& done, double seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            advance(0.05);
        }
        return true;
    }
    void tapAt(quorbel::ui::Point at) {
        touch(1, quorbel::ui::TouchPhase::began, at);
        touch(1, quorbel::ui::TouchPhase::ended, at);
        drain();
    }
    // The desktop's opener stood in for: every link tried is kept in `linksTried`, and it opens when
    // `browserAnswers`; no app-link scheme has a handler.
    void replaceLinkOpener() {
        quorbel::ui::URLOpener::setHandlerForTesting([this](const std::string& url) {
            linksTried.push_back(url);
            return browserAnswers;
        });
        quorbel::ui::AppLinks::setHandlerLookupForTesting([](const std::string&) { return false; });
    }
    // After a tap on `what`: one try to open, then a notice naming the link on top of `screen`; its OK
    // closes it.
    void expectToldLinkDidNotOpen(const std::shared_ptr<quorbel::ui::ViewController>& screen,
                                  const std::string& what) {
        ASSERT_EQ(linksTried.size(), 1u) << what;
        ASSERT_TRUE(waitFor([&] { return screen->presentedViewController() != nullptr; }, 10))
            << what << ": nothing on screen changed";
        auto notice =
            std::dynamic_pointer_cast<quorbel::ui::AlertController>(screen->presentedViewController());
        ASSERT_TRUE(notice) << what;
        EXPECT_EQ(notice->title, "The link could not be opened") << what;
        EXPECT_NE(notice->message.value_or("").find(linksTried[0]), std::string::npos) << what;
        settle(1);
        tap(notice->buttonForAction(notice->actions().front()));
        settle(1);
        EXPECT_FALSE(screen->presentedViewController()) << what;
        linksTried.clear();
    }
    void snapshot(const std::string& name) {
        window_->setNeedsRedraw();
        auto image = window_->snapshot();
        ASSERT_TRUE(image);
        quorbel::ui::testing::savePNG(*image, name);
    }

    modeltest::TempHome home;
    std::shared_ptr<TestStoreHost> host;
    std::vector<std::string> linksTried;
    bool browserAnswers = false;
};

} // namespace hometest
