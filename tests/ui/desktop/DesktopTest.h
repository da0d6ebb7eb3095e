#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationSystem.h"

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
    void TearDown() override { resetShared(); }

    static void resetShared() {
        foundation::RunLoop::main().resetForTesting();
        AnimationSystem::shared().resetForTesting();
    }
};

} // namespace quorbel::ui
