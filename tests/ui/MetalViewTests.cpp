/*
 * Checks a MetalView against the system GPU device. A delegate that only clears is asked to draw
 * on each refresh once the view is in a window, not while paused, and once per request when
 * drawing on demand, and its green shows in the window snapshot. A second test checks that a 4x
 * multisample pass resolves into the drawable's texture. Each test also reads the validation
 * message count itself, besides the fixture's teardown check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "GpuUiTestSupport.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Drawable.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MetalView.h"

namespace quorbel::ui {
namespace {

// Clears the drawable to a colour each frame, as a minimal renderer does.
class ClearingRenderer : public MetalViewDelegate {
public:
    explicit ClearingRenderer(std::shared_ptr<gpu::CommandQueue> queue) : queue_(std::move(queue)) {}
    std::vector<Size> sizes;
    int draws = 0;
    void drawableSizeWillChange(MetalView&, Size size) override { sizes.push_back(size); }
    void draw(MetalView& view) override {
        // Counted before the early return, so draws counts requests even when no pass or drawable
        // was available.
        ++draws;
        auto pass = view.currentRenderPassDescriptor();
        auto drawable = view.currentDrawable();
        if (!pass || !drawable)
            return;
        // The encoder records nothing: the pass descriptor's clear alone fills the drawable with
        // the view's clearColor, which the snapshot check below relies on.
        auto commandBuffer = queue_->makeCommandBuffer();
        auto encoder = commandBuffer->makeRenderCommandEncoder(*pass);
        encoder->endEncoding();
        commandBuffer->present(drawable);
        commandBuffer->commit();
    }

private:
    std::shared_ptr<gpu::CommandQueue> queue_;
};

class UiMetalViewTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        // 40 by 40 points at scale 2, so the snapshot is 80 by 80 pixels.
        openHeadlessWindow({40, 40}, 2);
        window_->makeKeyAndVisible();
    }
};

TEST_F(UiMetalViewTest, DrawsEveryRefreshUntilPausedAndIsComposited) {
    auto view = std::make_shared<MetalView>(Rect{0, 0, 10, 10}, device_);
    auto renderer = std::make_shared<ClearingRenderer>(device_->makeCommandQueue());
    view->setDelegate(renderer);
    view->setContentScaleFactor(2);
    view->clearColor = {0, 1, 0, 1};
    // Bounds of 20 by 20 times scale 2 give 40 by 40, and that is the one size reported to the
    // delegate.
    view->setFrame({10, 10, 20, 20}); // auto-resizes the drawable to bounds x scale
    EXPECT_EQ(view->drawableSize(), Size(40, 40));
    EXPECT_EQ(renderer->sizes, (std::vector<Size>{{40, 40}}));

    advance(0.1);
    EXPECT_EQ(renderer->draws, 0); // not in a window yet
    window_->addSubview(view);
    advance(0.1);
    // At least five draws in 0.1 s shows the view draws on each refresh, not only once on joining
    // the window.
    EXPECT_GE(renderer->draws, 5);
    drain();

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    // The view spans points 10 to 30, pixels 20 to 60 at scale 2, so pixel (40, 40) is inside the
    // green clear and (5, 5) is outside it.
    auto inside = snapshot->pixel(40, 40), outside = snapshot->pixel(5, 5);
    EXPECT_EQ(inside.g, 255);
    EXPECT_EQ(inside.r, 0);
    EXPECT_EQ(outside.g, 0);

    view->setPaused(true);
    int before = renderer->draws;
    advance(0.1);
    EXPECT_EQ(renderer->draws, before);

    // On demand only: one draw per request.
    view->setPaused(false);
    // Once drawing is on demand, refreshes alone no longer draw; only setNeedsDisplayOfContent
    // asks for exactly one draw.
    view->setEnableSetNeedsDisplay(true);
    before = renderer->draws;
    advance(0.1);
    EXPECT_EQ(renderer->draws, before);
    view->setNeedsDisplayOfContent();
    advance(0.1);
    EXPECT_EQ(renderer->draws, before + 1);
    EXPECT_EQ(device_->validationMessageCount(), 0u);
}

TEST_F(UiMetalViewTest, MultisamplePassResolvesIntoTheDrawable) {
    if (!device_->supportsTextureSampleCount(4))
        GTEST_SKIP() << "no 4x MSAA";
    auto view = std::make_shared<MetalView>(Rect{0, 0, 8, 8}, device_);
    view->setContentScaleFactor(1);
    // With four samples the pass renders into a separate 4-sample texture and resolves it into the
    // drawable's texture, as the next checks expect.
    view->setSampleCount(4);
    view->clearColor = {1, 0, 0, 1};
    auto pass = view->currentRenderPassDescriptor();
    ASSERT_TRUE(pass);
    const auto& color = pass->colorAttachments[0];
    EXPECT_EQ(color.texture->sampleCount(), 4u);
    EXPECT_EQ(color.resolveTexture, view->currentDrawable()->texture());
    EXPECT_EQ(color.storeAction, gpu::StoreAction::multisampleResolve);
    auto queue = device_->makeCommandQueue();
    auto commandBuffer = queue->makeCommandBuffer();
    commandBuffer->makeRenderCommandEncoder(*pass)->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // 8 by 8 pixels at scale 1, four bytes each, so each row is 8 * 4 bytes.
    std::vector<std::uint8_t> bgra(8 * 8 * 4);
    view->currentDrawable()->texture()->getBytes(bgra.data(), 8 * 4, gpu::Region::make2D(0, 0, 8, 8), 0);
    // In BGRA order the first pixel's red is byte 2 and green is byte 1, so a red clear reads 255
    // and 0.
    EXPECT_EQ(bgra[2], 255); // red in BGRA
    EXPECT_EQ(bgra[1], 0);
    EXPECT_EQ(device_->validationMessageCount(), 0u);
}

} // namespace
} // namespace quorbel::ui
