/*
 * Tests the pure helpers behind the menus, with no window involved. They cover the brush preview
 * size from menu, position and device; the zoom read from a transform; the centring inset for
 * rows; blending mode names; and the outline path of the blending panel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "Editor/Menu/BlendingModeDisplayName.h"
#include "Editor/Menu/BlendingView.h"
#include "Editor/Menu/BrushPreviewSize.h"
#include "Editor/Menu/MenuScrollViewController.h"

namespace {

using quorbel::ui::AffineTransform;

TEST(BrushPreviewSizeTest, MenuPositionAndDeviceGiveTheOnScreenSize) {
    struct Case {
        std::optional<BrushPreviewMenu> menu;
        std::optional<float> value;
        bool pad;
        double size;
    };
    // A phone maps animate 1 to 205 and a pad maps it to 305, while mix 0.5 on a pad gives 150.5.
    // A missing menu or a missing value gives 1.
    const Case cases[] = {
        {BrushPreviewMenu::mix, 0.0f, false, 0.5},
        {BrushPreviewMenu::animate, 1.0f, false, 205},
        {BrushPreviewMenu::animate, 1.0f, true, 305},
        {BrushPreviewMenu::mix, 0.5f, true, 150.5},
        {std::nullopt, 0.5f, false, 1},
        {BrushPreviewMenu::animate, std::nullopt, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(brushPreviewSize(c.menu, c.value, c.pad), c.size);
}

TEST(BrushPreviewSizeTest, ZoomIsTheScaleOfEachAxisWhateverTheRotation) {
    EXPECT_NEAR(horizontalZoom(AffineTransform::scale(2, 3)), 2, 1e-12);
    EXPECT_NEAR(verticalZoom(AffineTransform::scale(2, 3)), 3, 1e-12);
    // A 30° rotation followed by a non-uniform scale: each axis zoom still comes out as its own
    // scale.
    auto turned = AffineTransform::rotation(M_PI / 6).concatenating(AffineTransform::scale(2, 3));
    EXPECT_NEAR(horizontalZoom(turned), 2, 1e-12);
    EXPECT_NEAR(verticalZoom(turned), 3, 1e-12);
}

TEST(MenuRowCentringTest, NarrowRowsGetEqualInsetsAndWideRowsNone) {
    // The inset is half the spare width, (375 − 300) / 2 = 37.5. Content as wide as the view or
    // wider gets 0, never a negative inset.
    EXPECT_DOUBLE_EQ(MenuScrollViewController::centringInset(375, 300), 37.5);
    EXPECT_DOUBLE_EQ(MenuScrollViewController::centringInset(375, 375), 0);
    EXPECT_DOUBLE_EQ(MenuScrollViewController::centringInset(375, 420), 0);
}

TEST(BlendingModeDisplayNameTest, NamesEveryModeTheAppStoresIncludingThePickerlessOnes) {
    const char* names[] = {"None",       "Soft Light", "Overlay", "Screen",      "Lighten",    "Linear Burn",
                           "Color Burn", "Multiply",   "Darken",  "Color Dodge", "Vivid Light"};
    // Indices 0 through 10 cast straight to KRBlendingMode, and each has a name, including 9 and
    // 10, which the picker has no row for. pinLight and hardMix get no name.
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(blendingModeDisplayName(static_cast<KRBlendingMode>(i)), names[i]) << i;
    EXPECT_EQ(blendingModeDisplayName(KRBlendingMode::pinLight), "");
    EXPECT_EQ(blendingModeDisplayName(KRBlendingMode::hardMix), "");
}

TEST(BlendingViewTest, OutlineHasSmallTopCornersAndAHalfRoundBottom) {
    const double w = 120, h = 336;
    auto path = BlendingView::outline(w, h);
    auto bounds = path.bounds();
    EXPECT_NEAR(bounds.minX(), 0, 1e-9);
    EXPECT_NEAR(bounds.minY(), 0, 1e-9);
    EXPECT_NEAR(bounds.maxX(), w, 1e-9);
    EXPECT_NEAR(bounds.maxY(), h, 1e-9);
    // Inside along the straight sides and at the bottom tip; outside in the cut corners.
    EXPECT_TRUE(path.contains({w / 2, 1}));
    EXPECT_TRUE(path.contains({1, h / 2}));
    EXPECT_TRUE(path.contains({w - 1, h / 2}));
    EXPECT_TRUE(path.contains({w / 2, h - 1}));
    EXPECT_FALSE(path.contains({0.5, 0.5}));
    EXPECT_FALSE(path.contains({w - 0.5, 0.5}));
    // The lower end is curved across the width: its corners lie outside.
    EXPECT_FALSE(path.contains({3, h - 3}));
    EXPECT_FALSE(path.contains({w - 3, h - 3}));
    // A point just above w/2 from the bottom, near the left side, is inside. So the curve takes up
    // only the bottom w/2 of height, as a half circle of radius w/2 = 60 would.
    EXPECT_TRUE(path.contains({3, h - w / 2 - 1}));
}

} // namespace
