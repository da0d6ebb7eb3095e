#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {

// A test on the X display the suite runs under: skipped without one; the main run loop and the animations
// start and end fresh.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        resetShared();
    }
    void TearDown() override {
        window_.reset();
        resetShared();
    }

    // Opens window_, a desktop window of `size` points at two pixels a point, showing `root`. Skips the test
    // where the display gives no desktop window: the caller returns when IsSkipped().
    void openWindow(Size size, const std::string& title, const std::shared_ptr<ViewController>& root) {
        WindowOptions options;
        options.size = size;
        options.scale = 2;
        options.title = title;
        window_ = Window::make(options);
        if (window_->isHeadless() || !window_->desktopHost())
            GTEST_SKIP() << "no desktop window on this display";
        window_->setRootViewController(root);
        window_->makeKeyAndVisible();
    }
    bool waitFor(const std::function<bool()>& done) {
        return foundation::RunLoop::main().runUntil(done, 60.0);
    }

    static void resetShared() {
        foundation::RunLoop::main().resetForTesting();
        AnimationSystem::shared().resetForTesting();
    }

    std::shared_ptr<Window> window_;
};

} // namespace quorbel::ui
