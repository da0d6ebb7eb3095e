/*
 * Checks the easing functions that easeIn, easeOut and easeInOut build from each Curve. All thirty
 * (ten curves in three forms) go from 0 at 0 to 1 at 1. Chosen points hit stated values, and the
 * exponential ends are exact, not merely near. Bounce-out is continuous where its arcs join.
 */
#include "Editor/Canvas/Curve.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pairs each curve with the name SCOPED_TRACE prints.
struct Named {
    const char* name;
    Curve curve;
};

constexpr Named kCurves[] = {
    {"quadratic", Curve::quadratic},     {"cubic", Curve::cubic},     {"quartic", Curve::quartic},
    {"quintic", Curve::quintic},         {"sine", Curve::sine},       {"circular", Curve::circular},
    {"exponential", Curve::exponential}, {"elastic", Curve::elastic}, {"back", Curve::back},
    {"bounce", Curve::bounce},
};

TEST(EditorCanvasCurveTest, EveryFunctionStartsAtZeroAndEndsAtOne) {
    for (const auto& [name, curve] : kCurves) {
        // Builds the in, out and inOut functions of the curve so one loop checks all three.
        for (const auto& [kind, f] : {std::pair{"in", easeIn(curve)}, std::pair{"out", easeOut(curve)},
                                      std::pair{"inOut", easeInOut(curve)}}) {
            SCOPED_TRACE(std::string(name) + " " + kind);
            EXPECT_NEAR(f(0.0f), 0.0f, 1e-5f);
            EXPECT_NEAR(f(1.0f), 1.0f, 1e-5f);
        }
    }
}

TEST(EditorCanvasCurveTest, StatedMidpoints) {
    struct Case {
        CurveFunction f;
        float p;
        float expected;
    };
    // The expected values trace the standard formulas. inOut quadratic at 0.25 gives 2 × 0.25² =
    // 0.125. Out quadratic gives 1 − 0.75² = 0.4375. Cubic in gives 0.5³ = 0.125 and quartic out
    // gives 1 − 0.5⁴ = 0.9375. inOut quintic gives 16 × 0.25⁵ = 0.015625. Sine out gives sin(π/4).
    // Circular in gives 1 − √(1 − 0.36) = 0.2.
    const Case cases[] = {
        {easeInOut(Curve::quadratic), 0.25f, 0.125f},  {easeInOut(Curve::quadratic), 0.75f, 0.875f},
        {easeOut(Curve::quadratic), 0.25f, 0.4375f},   {easeInOut(Curve::bounce), 0.5f, 0.5f},
        {easeIn(Curve::cubic), 0.5f, 0.125f},          {easeOut(Curve::quartic), 0.5f, 0.9375f},
        {easeInOut(Curve::quintic), 0.25f, 0.015625f}, {easeOut(Curve::sine), 0.5f, 0.70710677f},
        {easeIn(Curve::circular), 0.6f, 0.2f},         {easeInOut(Curve::exponential), 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.f(c.p), c.expected, 1e-6f) << "at " << c.p;
    }
}

TEST(EditorCanvasCurveTest, ExponentialEndsAreExact) {
    // EXPECT_EQ, not the tolerance used above: at the ends the value must be exactly 0 or 1.
    EXPECT_EQ(easeIn(Curve::exponential)(0.0f), 0.0f);
    EXPECT_EQ(easeOut(Curve::exponential)(1.0f), 1.0f);
    EXPECT_EQ(easeInOut(Curve::exponential)(0.0f), 0.0f);
    EXPECT_EQ(easeInOut(Curve::exponential)(1.0f), 1.0f);
}

TEST(EditorCanvasCurveTest, BounceOutMeetsItsFirstFloorAtFourElevenths) {
    const auto out = easeOut(Curve::bounce);
    const float edge = 4.0f / 11.0f;
    // Both sides of 4/11 are near 1, where the first arc meets the floor. The joins at 8/11 and
    // 0.9 are checked only for equal values on either side.
    EXPECT_NEAR(out(edge - 1e-4f), 1.0f, 2e-3f);
    EXPECT_NEAR(out(edge + 1e-4f), 1.0f, 2e-3f);
    EXPECT_NEAR(out(8.0f / 11.0f - 1e-4f), out(8.0f / 11.0f + 1e-4f), 2e-3f);
    EXPECT_NEAR(out(0.9f - 1e-4f), out(0.9f + 1e-4f), 2e-3f);
}

} // namespace
