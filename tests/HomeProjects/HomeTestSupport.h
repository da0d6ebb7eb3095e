#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "HomeProjects/ProjectsStoreHost.h"
#include "Model/ProjectsDataModel.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/assets/ImageAssets.h"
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
    void snapshot(const std::string& name) {
        window_->setNeedsRedraw();
        auto image = window_->snapshot();
        ASSERT_TRUE(image);
        quorbel::ui::testing::savePNG(*image, name);
    }

    modeltest::TempHome home;
    std::shared_ptr<TestStoreHost> host;
};

} // namespace hometest
