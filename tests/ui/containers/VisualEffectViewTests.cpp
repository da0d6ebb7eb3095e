/*
 * Tests blurring. GpuGaussianBlur run on a striped texture softens its edges while keeping the
 * mean, the alpha and identical rows. A VisualEffectView in a window blurs only what lies under
 * its frame, tints it, and leaves its content and later views unblurred. Its backdrop is rendered
 * again only when what lies behind it changes. stats() measures the red channel's mean and its
 * largest horizontal jump over a rectangle, and stripes() builds the striped backdrop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../GpuUiTestSupport.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/ui/containers/GpuGaussianBlur.h"
#include "platform/ui/containers/VisualEffectView.h"

namespace quorbel::ui {
namespace {

using testing::savePNG;

struct RegionStats {
    double mean = 0;
    double largestStep = 0; // the biggest jump between horizontal neighbours
};

// Red channel statistics over a pixel rectangle.
RegionStats stats(const graphics::Image& image, int x0, int y0, int x1, int y1) {
    RegionStats s;
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            double v = image.pixel(x, y).r;
            sum += v;
            ++n;
            if (x > x0)
                s.largestStep = std::max(s.largestStep, std::fabs(v - image.pixel(x - 1, y).r));
        }
    }
    s.mean = sum / n;
    return s;
}

class BlurTest : public testing::GpuUiTest {
protected:
    // Vertical black and white stripes, 8 points wide, under the whole window.
    std::shared_ptr<View> stripes() {
        auto root = std::make_shared<View>(window_->bounds());
        root->setBackgroundColor(Color::white());
        // Bars start every 16 points and are 8 wide, so black and white alternate: black from 0 to
        // 8, white from 8 to 16, and so on.
        for (double x = 0; x < window_->bounds().size.width; x += 16) {
            auto bar = std::make_shared<View>(Rect{x, 0, 8, window_->bounds().size.height});
            bar->setBackgroundColor(Color::black());
            root->addSubview(bar);
        }
        window_->addSubview(root);
        return root;
    }
};

TEST_F(BlurTest, GpuBlurSoftensEdgesAndKeepsTheMean) {
    auto blur = GpuGaussianBlur::make(device_);
    ASSERT_TRUE(blur) << "blur kernel missing from the program";
    const int w = 64, h = 16;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Columns 0–7 are black and 8–15 white, repeating, so the mean is 127.5 and each edge
            // is a jump of 255.
            std::uint8_t v = (x / 8) % 2 ? 255 : 0;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::rgba8Unorm, w, h, false);
    auto source = device_->makeTexture(desc);
    source->replace(gpu::Region::make2D(0, 0, w, h), 0, pixels.data(), w * 4);
    auto queue = device_->makeCommandQueue();
    auto commands = queue->makeCommandBuffer();
    // The blur covers the whole texture and is encoded into the command buffer; its result is read
    // back only after the commit and wait below.
    auto result = blur->encode(*commands, source, {0, 0, w, h}, 3, std::nullopt);
    ASSERT_TRUE(result);
    commands->commit();
    commands->waitUntilCompleted();
    std::vector<std::uint8_t> out(pixels.size());
    result->getBytes(out.data(), w * 4, gpu::Region::make2D(0, 0, w, h), 0);
    auto before = graphics::Image::adopt(w, h, std::move(pixels));
    auto after = graphics::Image::adopt(w, h, std::move(out));
    RegionStats a = stats(*before, 0, 0, w, h), b = stats(*after, 0, 0, w, h);
    // The mean stays within 2 of the source's 127.5.
    EXPECT_NEAR(b.mean, a.mean, 2);
    EXPECT_EQ(a.largestStep, 255);
    // The jumps of 255 at the stripe edges must fall below 80 after the blur.
    EXPECT_LT(b.largestStep, 80);
    // Opaque stays opaque and rows stay alike (the blur is separable and edge-clamped).
    EXPECT_EQ(after->pixel(20, 3).a, 255);
    EXPECT_EQ(after->pixel(20, 3), after->pixel(20, 12));
}

TEST_F(BlurTest, EffectViewBlursOnlyWhatLiesBehindIt) {
    stripes();
    auto effect = std::make_shared<VisualEffectView>(BlurEffect::make(BlurEffectStyle::light));
    effect->setFrame({100, 40, 100, 200});
    window_->addSubview(effect);
    auto badge = std::make_shared<View>(Rect{10, 10, 20, 20});
    badge->setBackgroundColor(Color::red());
    effect->contentView()->addSubview(badge);
    // A view drawn later than the effect, overlapping it: it must not bleed into the blur.
    auto above = std::make_shared<View>(Rect{150, 250, 50, 50});
    above->setBackgroundColor(Color::green());
    window_->addSubview(above);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    savePNG(*snapshot, "visual-effect-view.png");
    EXPECT_TRUE(effect->usesGpuBlur());
    // The effect spans x 100–200 and y 40–240; the outside sample lies left of it, and the inside
    // one lies within it, clear of the badge and of the green view.
    RegionStats outside = stats(*snapshot, 10, 60, 90, 220);
    RegionStats inside = stats(*snapshot, 140, 60, 190, 220);
    EXPECT_EQ(outside.largestStep, 255);
    // Stripe edges under the effect jump by less than 40, against 255 outside.
    EXPECT_LT(inside.largestStep, 40);
    // Half black, half white under a 30% white tint.
    double tint = BlurEffect::make(BlurEffectStyle::light).tint().a;
    // The mean of 127.5 blended toward white by the tint's alpha; at 0.3 that gives 127.5 × 0.7 +
    // 76.5 = 165.75, within 12.
    EXPECT_NEAR(inside.mean, 127.5 * (1 - tint) + 255 * tint, 12);
    // The badge sits at 10,10 in the content view, so 110–130 by 50–70 in the window, and it is
    // drawn pure red without blurring.
    EXPECT_EQ(snapshot->pixel(120, 60), (graphics::Rgba8{255, 0, 0, 255}));
    graphics::Rgba8 nearAbove = snapshot->pixel(170, 235);
    // This sample is 15 points above the green view, inside the blur; green and red staying nearly
    // equal shows no green has bled in.
    EXPECT_LT(std::abs(nearAbove.g - nearAbove.r), 6);
}

TEST_F(BlurTest, BackdropIsRenderedAgainOnlyWhenWhatIsBehindChanges) {
    auto root = stripes();
    auto effect = std::make_shared<VisualEffectView>(BlurEffect::make(BlurEffectStyle::dark));
    effect->setFrame({20, 20, 120, 120});
    window_->addSubview(effect);
    window_->renderFrame();
    window_->renderFrame();
    window_->renderFrame();
    // Three frames with nothing changed behind the effect render the backdrop once.
    EXPECT_EQ(effect->backdropRenders(), 1u);
    root->setBackgroundColor(Color::blue());
    window_->renderFrame();
    // Changing the backdrop's colour makes the next frame render it again.
    EXPECT_EQ(effect->backdropRenders(), 2u);
    effect->contentView()->setBackgroundColor(Color::red()); // in front of the blur: nothing to do
    window_->renderFrame();
    EXPECT_EQ(effect->backdropRenders(), 2u);
}

} // namespace
} // namespace quorbel::ui
