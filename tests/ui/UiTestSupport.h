#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/Window.h"

namespace quorbel::ui::testing {

// A headless window on a virtual clock; each test starts from a clean run loop and animation state.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().resetForTesting();
        clock_ =
            std::make_shared<foundation::VirtualClock>(foundation::ClockTime{std::chrono::seconds(1000)});
        foundation::RunLoop::main().setClock(clock_);
        AnimationSystem::shared().resetForTesting();
        openHeadlessWindow({200, 300}, 1);
    }
    // Puts a headless window of `size` points, `scale` pixels a point, in place of the test's.
    void openHeadlessWindow(Size size, double scale) {
        window_.reset();
        WindowOptions options;
        options.headless = true;
        options.size = size;
        options.scale = scale;
        window_ = Window::make(options);
    }
    void TearDown() override {
        window_.reset();
        AnimationSystem::shared().resetForTesting();
        foundation::RunLoop::main().resetForTesting();
    }

    double now() const { return foundation::toSeconds(clock_->now()); }
    // Moves the virtual clock, firing timers and display links on the way.
    void advance(double seconds) {
        foundation::RunLoop::main().runFor(foundation::durationFromSeconds(seconds));
    }
    void drain() { foundation::RunLoop::main().runUntilIdle(); }

    void touch(long id, TouchPhase phase, Point at) { window_->sendTouches({{id, phase, at}}); }
    void twoTouches(TouchPhase phase, Point a, Point b) {
        window_->sendTouches({{1, phase, a}, {2, phase, b}});
    }

    std::shared_ptr<foundation::VirtualClock> clock_;
    std::shared_ptr<Window> window_;
};

} // namespace quorbel::ui::testing
