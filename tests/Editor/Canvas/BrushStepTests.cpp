#include "Editor/Canvas/BrushTip.h"
#include "Editor/Canvas/DisplaceEditController.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorCanvasBrushStepTest, StampsAreSpacedAlongTheMovementAndTheRestCarries) {
    float2 previous{10, 10};
    // 2.5 spacings of 4 along +x: two stamps, the previous point two spacings further on.
    auto stamps = brushtip::stampsTowards(previous, float2{20, 10}, 4.0f);
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_FLOAT_EQ(stamps[0].x, 14);
    EXPECT_FLOAT_EQ(stamps[1].x, 18);
    EXPECT_EQ(previous, (float2{18, 10}));
    // 1 pixel more is still short of a spacing from the last stamp: nothing, and the point stays.
    EXPECT_TRUE(brushtip::stampsTowards(previous, float2{21, 10}, 4.0f).empty());
    EXPECT_EQ(previous, (float2{18, 10}));
    // Measured from the last stamp, not from the last touch: 22 is one spacing on.
    stamps = brushtip::stampsTowards(previous, float2{22, 10}, 4.0f);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], (float2{22, 10}));
}

TEST(EditorCanvasBrushStepTest, DiagonalMovementKeepsTheDirection) {
    float2 previous{0, 0};
    const auto stamps = brushtip::stampsTowards(previous, float2{30, 40}, 10.0f);
    ASSERT_EQ(stamps.size(), 5u);
    EXPECT_NEAR(stamps[2].x, 18, 1e-4f);
    EXPECT_NEAR(stamps[2].y, 24, 1e-4f);
}

TEST(EditorCanvasBrushStepTest, ZeroSpacingNeverLoops) {
    float2 previous{0, 0};
    EXPECT_TRUE(brushtip::stampsTowards(previous, float2{100, 0}, 0.0f).empty());
    // Without a brush the spacing is still above zero.
    EXPECT_GT(brushtip::spacing(nullptr), 0.0f);
}

TEST(EditorCanvasBrushStepTest, DiameterFromSizeAndPadAddition) {
    EXPECT_FLOAT_EQ(brushtip::diameter(1.0f, 0), 200.5f);
    EXPECT_FLOAT_EQ(brushtip::diameter(1.0f, 100), 300.5f);
    EXPECT_FLOAT_EQ(brushtip::diameter(0.0f, 0), 0.5f);
}

TEST(EditorCanvasBrushStepTest, StampColourEncodesDirectionModeAndStrength) {
    struct Case {
        float2 step;
        float direction;
    };
    const Case cases[] = {
        {{0, 1}, 0.5f}, {{0, -1}, 1.0f}, {{1, 0}, 0.7500001f}, {{-1, 0}, 0.24999999f}, {{1, 1}, 0.625f},
    };
    for (const auto& c : cases) {
        const float3 colour =
            DisplaceEditController::stampColor(c.step, DisplaceEditController::Mode::draw, 0.4f);
        EXPECT_NEAR(colour.x, c.direction, 1e-6f) << c.step.x << "," << c.step.y;
        EXPECT_EQ(colour.y, 1.0f);
        EXPECT_EQ(colour.z, 0.4f);
    }
    for (auto mode : {DisplaceEditController::Mode::erase, DisplaceEditController::Mode::unknown}) {
        EXPECT_EQ(DisplaceEditController::stampColor({1, 0}, mode, 1).y, 0.0f);
    }
}

} // namespace
