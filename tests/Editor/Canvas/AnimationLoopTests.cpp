/*
 * Checks the free functions animationLoopPeriod and animationPhase against fixed tables: which
 * loop period each speed selects, the phase reached at export frame times for five speeds, and two
 * live-clock times landing half way through a loop.
 */
#include "Editor/Canvas/AnimationLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorCanvasAnimationLoopTest, SpeedPicksTheLoopPeriod) {
    struct Case {
        float speed;
        float period;
    };
    // Steps 3 and 4 use the factors 5 and 6, not 4 and 5.
    const Case cases[] = {
        {0.0f, 5.0f},  {0.1f, 2.5f},         {0.25f, 2.5f},       {0.26f, 5.0f / 3.0f}, {0.5f, 5.0f / 3.0f},
        {0.75f, 1.0f}, {0.76f, 5.0f / 6.0f}, {1.0f, 5.0f / 6.0f}, {1.5f, 5.0f / 6.0f},  {2.0f, 5.0f / 8.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(animationLoopPeriod(c.speed), c.period) << "speed " << c.speed;
    }
}

// Export frames n at t = n × 0.033333335 for the speeds 0, 0.25, 0.5, 0.75 and 1 (float32 reference values).
TEST(EditorCanvasAnimationLoopTest, PhasesOfExportFrames) {
    struct Case {
        int frame;
        float phases[5];
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0}},
        {1, {0.00666667f, 0.0133333f, 0.02f, 0.0333333f, 0.04f}},
        {75, {0.50000006f, 1.19e-7f, 0.50000024f, 0.50000024f, 4.8e-7f}},
        {149, {0.99333334f, 0.98666668f, 0.98000002f, 0.9666667f, 0.96000004f}},
        {150, {1.19e-7f, 2.4e-7f, 4.8e-7f, 4.8e-7f, 9.5e-7f}},
        {600, {4.8e-7f, 9.5e-7f, 1.9e-6f, 1.9e-6f, 3.8e-6f}},
    };
    const float speeds[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const auto& c : cases) {
        // Frame 1 at speed 0 gives 0.0333/5 ≈ 0.00667, so the phase is t over the period, wrapped;
        // frame 150 (t ≈ 5) is a whole number of loops for every listed period, so only float
        // residue remains.
        const float t = static_cast<float>(c.frame) * 0.033333335f;
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(animationPhase(t, speeds[i]), c.phases[i], 1e-6f)
                << "frame " << c.frame << " speed " << speeds[i];
        }
    }
}

TEST(EditorCanvasAnimationLoopTest, LiveClockHalfLoops) {
    // 7.5 s over the 5 s period of speed 0 is 1.5 loops, phase 0.5; at speed 1, 0.41667 / (5/6) ≈
    // 0.500004.
    EXPECT_NEAR(animationPhase(7.5f, 0.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(animationPhase(0.41667f, 1.0f), 0.500004f, 1e-5f);
}

} // namespace
