#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "GpuUiTestSupport.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {
namespace {

using testing::savePNG;

// Colour at a point (in points) of a snapshot at scale 2.
graphics::Rgba8 at(const graphics::Image& image, double x, double y) {
    return image.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

MATCHER_P4(IsColour, r, g, b, tolerance, "") {
    return std::abs(arg.r - r) <= tolerance && std::abs(arg.g - g) <= tolerance &&
           std::abs(arg.b - b) <= tolerance;
}

class UiSnapshotTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        openHeadlessWindow({160, 120}, 2);
    }
};

TEST_F(UiSnapshotTest, SmallTreeRendersColoursCornersBordersTextClipsAndMasks) {
    auto root = addWhiteRoot();

    auto rounded = std::make_shared<View>(Rect{10, 10, 60, 40});
    rounded->setBackgroundColor(Color::red());
    rounded->setCornerRadius(12);
    root->addSubview(rounded);

    auto bordered = std::make_shared<View>(Rect{10, 60, 60, 30});
    bordered->setBackgroundColor(Color::blue());
    bordered->setBorderWidth(4);
    bordered->setBorderColor(Color::green());
    root->addSubview(bordered);

    auto clipper = std::make_shared<View>(Rect{80, 10, 30, 30});
    clipper->setClipsToBounds(true);
    clipper->setBackgroundColor(Color::white(0.5));
    auto overflowing = std::make_shared<View>(Rect{10, 10, 60, 60});
    overflowing->setBackgroundColor(Color::black());
    clipper->addSubview(overflowing);
    root->addSubview(clipper);

    auto oval = std::make_shared<View>(Rect{120, 10, 30, 30});
    oval->setBackgroundColor(Color::rgba(1, 0.5, 0, 1));
    oval->setMaskPath(BezierPath::ovalIn({0, 0, 30, 30}));
    root->addSubview(oval);

    auto rotated = std::make_shared<View>(Rect{120, 60, 20, 20});
    rotated->setBackgroundColor(Color::black());
    rotated->setTransform(AffineTransform::rotation(M_PI / 4));
    root->addSubview(rotated);

    auto translucent = std::make_shared<View>(Rect{80, 50, 20, 20});
    translucent->setBackgroundColor(Color::black());
    translucent->setAlpha(0.5);
    root->addSubview(translucent);

    auto label = std::make_shared<Label>(Rect{10, 95, 140, 22});
    label->setText("Quorbel");
    label->setFont(Font::boldSystemFont(16));
    label->setTextColor(Color::black());
    root->addSubview(label);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    savePNG(*snapshot, "ui-snapshot-tree.png");
    ASSERT_EQ(snapshot->width(), 320);
    ASSERT_EQ(snapshot->height(), 240);

    EXPECT_THAT(at(*snapshot, 40, 30), IsColour(255, 0, 0, 2));         // fill
    EXPECT_THAT(at(*snapshot, 10.5, 10.5), IsColour(255, 255, 255, 2)); // rounded corner cut away
    EXPECT_THAT(at(*snapshot, 40, 10.5), IsColour(255, 0, 0, 2));       // the straight edge is kept
    EXPECT_THAT(at(*snapshot, 40, 75), IsColour(0, 0, 255, 2));         // inside the border
    EXPECT_THAT(at(*snapshot, 11, 75), IsColour(0, 255, 0, 2));         // the border
    EXPECT_THAT(at(*snapshot, 100, 30), IsColour(0, 0, 0, 2));          // the child inside the clip
    EXPECT_THAT(at(*snapshot, 115, 45), IsColour(255, 255, 255, 2));    // the child outside the clip
    EXPECT_THAT(at(*snapshot, 135, 25), IsColour(255, 128, 0, 3));      // inside the oval mask
    EXPECT_THAT(at(*snapshot, 121, 11), IsColour(255, 255, 255, 2));    // masked corner
    EXPECT_THAT(at(*snapshot, 130, 70), IsColour(0, 0, 0, 2));          // rotated square's centre
    EXPECT_THAT(at(*snapshot, 121, 61), IsColour(255, 255, 255, 2));    // its unrotated corner is empty
    EXPECT_THAT(at(*snapshot, 90, 60), IsColour(128, 128, 128, 3));     // half-transparent black on white

    int ink = 0;
    for (int y = 95 * 2; y < 117 * 2; ++y) {
        for (int x = 10 * 2; x < 150 * 2; ++x) {
            if (snapshot->pixel(x, y).r < 100)
                ++ink;
        }
    }
    EXPECT_GT(ink, 300) << "the label's text is missing";
    EXPECT_EQ(device_->validationMessageCount(), 0u);
}

TEST_F(UiSnapshotTest, ShadowsImagesAndAnimatedValuesAreDrawn) {
    auto root = addWhiteRoot();

    auto card = std::make_shared<View>(Rect{20, 20, 40, 40});
    card->setBackgroundColor(Color::white());
    card->setShadowOpacity(0.5);
    card->setShadowRadius(6);
    card->setShadowOffset({0, 4});
    root->addSubview(card);

    // A 2x2 image: red, green / blue, white; scaled to fill 40x40 points.
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto image = graphics::Image::create(2, 2, px);
    auto imageView = std::make_shared<ImageView>(image);
    imageView->setFrame({100, 20, 40, 40});
    root->addSubview(imageView);

    auto fading = std::make_shared<View>(Rect{100, 80, 30, 30});
    fading->setBackgroundColor(Color::black());
    root->addSubview(fading);
    View::animate(1.0, 0, AnimationOptions{AnimationOptions::curveLinear}, [&] { fading->setAlpha(0); });
    advance(0.5);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    savePNG(*snapshot, "ui-snapshot-shadow-image.png");
    EXPECT_THAT(at(*snapshot, 40, 40), IsColour(255, 255, 255, 2));
    EXPECT_LT(at(*snapshot, 40, 62).r, 235); // the shadow below the card
    EXPECT_THAT(at(*snapshot, 40, 75), IsColour(255, 255, 255, 2));
    EXPECT_THAT(at(*snapshot, 105, 25), IsColour(255, 0, 0, 4));
    EXPECT_THAT(at(*snapshot, 135, 25), IsColour(0, 255, 0, 4));
    EXPECT_THAT(at(*snapshot, 105, 55), IsColour(0, 0, 255, 4));
    EXPECT_THAT(at(*snapshot, 115, 95), IsColour(128, 128, 128, 4)); // half way through the fade
    EXPECT_EQ(device_->validationMessageCount(), 0u);
}

// Quads are batched by kind and moved back only past quads they do not overlap: whatever the kinds, a view
// drawn later still covers the ones before it, and a bordered view with a clear fill leaves its inside alone.
TEST_F(UiSnapshotTest, BatchingKeepsTheOrderOfOverlappingViews) {
    auto root = addWhiteRoot();
    auto fill = [&](const std::shared_ptr<View>& parent, Rect frame, Color colour, double radius) {
        auto view = std::make_shared<View>(frame);
        view->setBackgroundColor(colour);
        view->setCornerRadius(radius);
        parent->addSubview(view);
        return view;
    };

    // Rounded fill, image over it, rounded fill over the image.
    fill(root, {10, 10, 40, 40}, Color::red(), 4);
    std::vector<std::uint8_t> green(2 * 2 * 4);
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    auto image = std::make_shared<ImageView>(graphics::Image::create(2, 2, green));
    image->setFrame({30, 30, 40, 40});
    root->addSubview(image);
    fill(root, {50, 50, 40, 40}, Color::blue(), 4);
    // A fill far from everything, of the same kind as the first one.
    fill(root, {10, 90, 20, 20}, Color::black(), 4);

    // A half-transparent fill under a border whose view is clear.
    fill(root, {100, 10, 40, 40}, Color::rgba(1, 1, 0, 0.5), 0);
    auto bordered = std::make_shared<View>(Rect{95, 5, 30, 30});
    bordered->setBorderWidth(3);
    bordered->setBorderColor(Color::black());
    root->addSubview(bordered);

    // A clipped child, then an unclipped square sharp-cornered fill over it.
    auto clipper = std::make_shared<View>(Rect{100, 70, 40, 40});
    clipper->setClipsToBounds(true);
    fill(clipper, {-10, -10, 30, 30}, Color::green(), 6);
    root->addSubview(clipper);
    fill(root, {105, 75, 10, 10}, Color::red(), 0);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    savePNG(*snapshot, "ui-snapshot-batching.png");
    EXPECT_THAT(at(*snapshot, 20, 20), IsColour(255, 0, 0, 2));
    EXPECT_THAT(at(*snapshot, 40, 40), IsColour(0, 255, 0, 2)); // the image over the red fill
    EXPECT_THAT(at(*snapshot, 60, 60), IsColour(0, 0, 255, 2)); // the blue fill over the image
    EXPECT_THAT(at(*snapshot, 20, 100), IsColour(0, 0, 0, 2));
    EXPECT_THAT(at(*snapshot, 110, 20), IsColour(255, 255, 128, 3)); // inside the border: the fill below
    EXPECT_THAT(at(*snapshot, 96.5, 20), IsColour(0, 0, 0, 2));      // the border on white
    EXPECT_THAT(at(*snapshot, 123.5, 20), IsColour(0, 0, 0, 2));     // the border over the fill
    EXPECT_THAT(at(*snapshot, 110, 80), IsColour(255, 0, 0, 2));     // the red square over the clipped child
    EXPECT_THAT(at(*snapshot, 102, 88), IsColour(0, 255, 0, 2));     // the clipped child
    EXPECT_THAT(at(*snapshot, 97, 80), IsColour(255, 255, 255, 2));  // the child cut at the clip
}

// An opaque fill over the whole window hides what lies below it; one that is translucent or leaves a strip
// uncovered does not.
TEST_F(UiSnapshotTest, OpaqueFillsOverTheWholeWindowHideWhatIsBelowOnly) {
    auto root = std::make_shared<View>(window_->bounds());
    root->setBackgroundColor(Color::white(1, 0.5)); // over the black the window is cleared to
    window_->addSubview(root);
    auto add = [&](Rect frame, Color colour) {
        auto view = std::make_shared<View>(frame);
        view->setBackgroundColor(colour);
        root->addSubview(view);
    };
    add({10, 10, 20, 20}, Color::red());
    add({0, 0, 160, 100}, Color::blue()); // all but a strip at the bottom
    add({40, 40, 20, 20}, Color::green());

    auto partial = window_->snapshot();
    ASSERT_TRUE(partial);
    EXPECT_THAT(at(*partial, 20, 20), IsColour(0, 0, 255, 2));
    EXPECT_THAT(at(*partial, 50, 50), IsColour(0, 255, 0, 2));
    EXPECT_THAT(at(*partial, 80, 110), IsColour(128, 128, 128, 2));
    EXPECT_EQ(at(*partial, 80, 110).a, 255);

    add({0, 0, 160, 120}, Color::rgba(1, 1, 0, 1));
    add({100, 100, 20, 10}, Color::green());
    auto covered = window_->snapshot();
    ASSERT_TRUE(covered);
    savePNG(*covered, "ui-snapshot-opaque-cover.png");
    EXPECT_THAT(at(*covered, 50, 50), IsColour(255, 255, 0, 2));
    EXPECT_THAT(at(*covered, 80, 110), IsColour(255, 255, 0, 2));
    EXPECT_THAT(at(*covered, 110, 105), IsColour(0, 255, 0, 2));
}

// Quads are drawn in fewer batches than views, but what overlaps keeps its order: a rounded card over a
// label hides the label's text, while a card beside it joins the earlier cards' batch.
TEST_F(UiSnapshotTest, BatchingKeepsOverlappingViewsInTreeOrder) {
    auto root = addWhiteRoot();
    auto under = std::make_shared<View>(Rect{10, 10, 60, 40});
    under->setBackgroundColor(Color::red());
    under->setCornerRadius(4);
    root->addSubview(under);
    auto label = std::make_shared<Label>(Rect{10, 10, 60, 40});
    label->setText("MMMM");
    label->setFont(Font::systemFont(20));
    label->setTextColor(Color::black());
    root->addSubview(label);
    auto cover = std::make_shared<View>(Rect{10, 10, 60, 40});
    cover->setBackgroundColor(Color::blue());
    cover->setCornerRadius(4);
    root->addSubview(cover);
    auto beside = std::make_shared<View>(Rect{90, 10, 60, 40});
    beside->setBackgroundColor(Color::green());
    beside->setCornerRadius(4);
    root->addSubview(beside);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    savePNG(*snapshot, "ui-snapshot-batch-order.png");
    for (double x = 14; x < 66; x += 1)
        for (double y = 14; y < 46; y += 1)
            ASSERT_THAT(at(*snapshot, x, y), IsColour(0, 0, 255, 2))
                << "text shows through at " << x << "," << y;
    EXPECT_THAT(at(*snapshot, 120, 30), IsColour(0, 255, 0, 2));
}

TEST(UiPathRasterizer, CoverageFollowsTheShape) {
    auto coverage = Compositor::rasterizePath(BezierPath::rect({1, 1, 2, 2}), 4, 4, 1);
    EXPECT_EQ(coverage[0], 0);
    EXPECT_EQ(coverage[1 * 4 + 1], 255);
    EXPECT_EQ(coverage[2 * 4 + 2], 255);
    EXPECT_EQ(coverage[3 * 4 + 3], 0);
    auto half = Compositor::rasterizePath(BezierPath::rect({0, 0, 0.5, 1}), 1, 1, 1);
    EXPECT_NEAR(half[0], 127, 2);
}

} // namespace
} // namespace quorbel::ui
