/*
 * Tests RenderPass, a render node that draws its children into its own output texture. The tests
 * cover which sizes make a pass, how each load action decides what a render starts from, redrawing
 * only when marked dirty, clearing while hidden, giving children the pass's viewport, and drawing
 * under a four-sample context. Most tests drive the pass directly with brushtest::frame and read
 * its output after the queue finishes. One test serves the pass through a RenderImage holder drawn
 * by enginetest::renderFrame. Red squares are 2 x 2 solid brushes placed by translation.
 */
#include "BrushTestSupport.h"

#include "QVMetalCanvas/RenderImage.h"
#include "QVMetalCanvas/RenderPass.h"
#include "platform/gpu/GPU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gpu = quorbel::gpu;
using brushtest::at;
using brushtest::Bgra;
using brushtest::kClear;
using brushtest::kWhite;
using enginetest::GpuTest;

namespace {

const Bgra kRed{0, 0, 255, 255};
using LoadAction = RenderPass::Options::LoadAction;

// Counts the update and render callbacks of the node it is attached to, which shows how often the
// pass walks its subtree.
class Counter : public RenderNodeRenderDelegate {
public:
    void renderNodeUpdate(RenderNode&) override { ++updates; }
    void renderNodeRender(RenderNode&) override { ++renders; }
    int updates = 0;
    int renders = 0;
};

class QVMetalCanvasRenderPassTest : public GpuTest {
protected:
    // A 2 x 2 opaque red image node at (x, y).
    std::shared_ptr<RenderImage> redSquare(KRContext& ctx, float x, float y) {
        // solidBrush takes RGBA, so {255,0,0,255} is opaque red, which reads back in BGRA order as
        // kRed.
        auto node = std::make_shared<RenderImage>(brushtest::solidBrush(ctx, 2, 2, {255, 0, 0, 255}));
        node->setTransform(float3x3Translation(x, y));
        return node;
    }
};

TEST_F(QVMetalCanvasRenderPassTest, OnlyUsableSizesMakeAPass) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN, infinite, sub-pixel and huge sizes all make make() return null.
    for (float2 size :
         {float2{0, 8}, float2{8, -1}, float2{nan, 8}, float2{8, inf}, float2{0.5f, 8}, float2{3e38f, 8}}) {
        EXPECT_EQ(RenderPass::make(context.get(), std::nullopt, size), nullptr) << size.x << " x " << size.y;
    }
    // Fractional sizes are truncated: 8.7 x 4.2 gives an 8 x 4 texture.
    auto pass = RenderPass::make(context.get(), std::nullopt, {8.7f, 4.2f});
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->output->width(), 8u);
    EXPECT_EQ(pass->output->height(), 4u);
    // Without options the pass clears before each render. The default clear colour has red 1, and
    // the load-action test reads it back as kWhite.
    EXPECT_EQ(pass->options->clearColor.red, 1.0);
    EXPECT_EQ(pass->options->loadAction, LoadAction::clear);
}

// Two renders with the child moved in between: which modes keep the first drawing and what they clear to.
TEST_F(QVMetalCanvasRenderPassTest, LoadActionsDecideWhatEachRenderStartsFrom) {
    struct Case {
        // keepsFirst says whether the first square at (0,0) survives the second render. background
        // is the expected colour of (7,0), which no square touches.
        std::optional<RenderPass::Options> options;
        bool keepsFirst;
        Bgra background;
    };
    const gpu::ClearColor blue{0, 0, 1, 1};
    for (const auto& c :
         {Case{std::nullopt, false, kWhite},
          Case{RenderPass::Options{blue, LoadAction::clear}, false, {255, 0, 0, 255}},
          Case{RenderPass::Options{blue, LoadAction::load}, true, kClear},
          Case{RenderPass::Options{blue, LoadAction::clearThenLoad}, true, {255, 0, 0, 255}}}) {
        SCOPED_TRACE(c.options ? int(c.options->loadAction) : -1);
        auto pass = RenderPass::make(context.get(), c.options, {8, 8});
        auto child = redSquare(*context, 0, 0);
        pass->addChild(child);
        brushtest::frame(*pass);
        child->setTransform(float3x3Translation(4, 4));
        // Without this mark the second frame would not draw the moved square.
        pass->setNeedsRender();
        brushtest::frame(*pass);
        const auto pixels = brushtest::pixelsOf(*context, *pass->output);
        // The moved square covers 4 to 5 on both axes, so (5,5) is red in every case.
        EXPECT_EQ(at(pixels, 8, 5, 5), kRed);
        EXPECT_EQ(at(pixels, 8, 0, 0), c.keepsFirst ? kRed : c.background);
        EXPECT_EQ(at(pixels, 8, 7, 0), c.background);
    }
}

// Served through an image node that forwards didRender, the pass draws its subtree once and then only when
// it is marked dirty again, while the node keeps drawing its texture every frame.
TEST_F(QVMetalCanvasRenderPassTest, RendersItsSubtreeOncePerChangeAsATexture) {
    auto pass = RenderPass::make(context.get(), std::nullopt, {8, 8});
    auto child = redSquare(*context, 2, 2);
    auto counter = std::make_shared<Counter>();
    child->renderDelegate = counter;
    pass->addChild(child);
    auto holder = std::make_shared<RenderImage>(context.get(), float2{8, 8});
    // The holder takes its texture from the pass. The pass's dirty flag therefore decides when the
    // subtree is drawn again, while the holder draws the texture every frame.
    holder->textureProvider = pass;
    holder->viewportPixelSize = {8, 8};
    auto target = enginetest::makeTarget(*context, 8, 8);

    for (int i = 0; i < 3; ++i) {
        enginetest::renderFrame(*context, *holder, target);
    }
    // Three frames produce a single update and a single render of the child, because the pass only
    // renders while dirty.
    EXPECT_EQ(counter->updates, 1);
    EXPECT_EQ(counter->renders, 1);
    EXPECT_EQ(holder->texture, pass->output);
    auto pixels = enginetest::readPixels(*target);
    EXPECT_EQ(at(pixels, 8, 2, 2), kRed);
    EXPECT_EQ(at(pixels, 8, 0, 0), kWhite);

    // Marking the pass dirty gives exactly one more render across the next two frames.
    pass->setNeedsRender();
    enginetest::renderFrame(*context, *holder, target);
    enginetest::renderFrame(*context, *holder, target);
    EXPECT_EQ(counter->renders, 2);
    // Adding a child also marks the pass dirty, which gives the third render and the square at
    // (5,5).
    pass->addChild(redSquare(*context, 5, 5));
    enginetest::renderFrame(*context, *holder, target);
    EXPECT_EQ(counter->renders, 3);
    EXPECT_EQ(at(enginetest::readPixels(*target), 8, 5, 5), kRed);
}

TEST_F(QVMetalCanvasRenderPassTest, InvisiblePassStillClearsButDrawsNothing) {
    auto pass = RenderPass::make(context.get(), RenderPass::Options{{0, 1, 0, 1}, LoadAction::clear}, {4, 4});
    pass->addChild(redSquare(*context, 0, 0));
    // While hidden, the pass still clears to green, but the red child leaves no pixel.
    pass->isVisible = false;
    brushtest::frame(*pass);
    for (const auto& p : brushtest::pixelsOf(*context, *pass->output)) {
        ASSERT_EQ(p, (Bgra{0, 255, 0, 255}));
    }
}

TEST_F(QVMetalCanvasRenderPassTest, ChildrenTakeThePassViewportAndKeepTheirMatrices) {
    auto pass = RenderPass::make(context.get(), std::nullopt, {256, 256});
    pass->setTransform(float3x3Translation(100, 0));
    auto child = std::make_shared<RenderNode>(context.get());
    auto grandchild = std::make_shared<RenderNode>(context.get());
    child->addChild(grandchild);
    child->setTransform(float3x3Translation(10, 20));
    // addChild sets shouldRender back to true, as the next check shows.
    pass->shouldRender = false;
    pass->addChild(child);
    EXPECT_TRUE(pass->shouldRender);
    EXPECT_EQ(child->viewportPixelSize, (float2{256, 256}));
    EXPECT_EQ(grandchild->viewportPixelSize, (float2{256, 256}));
    // The child's anchored transform stays its own (10,20) translation and does not take in the
    // pass's (100,0).
    EXPECT_EQ(child->anchoredTransform(), float3x3Translation(10, 20));
    EXPECT_EQ(child->parent(), pass);

    // Hung under a node of the screen's tree, the pass and its subtree keep the texture's viewport, when
    // added and when the screen's viewport changes later.
    auto screen = std::make_shared<RenderNode>(context.get());
    screen->viewportPixelSize = {1080, 1920};
    screen->addChild(pass);
    // Neither adding the pass under a 1080 x 1920 screen nor shrinking the screen and calling
    // updateViewport changes the 256 x 256 viewport of the pass subtree.
    screen->viewportPixelSize = {540, 960};
    screen->updateViewport();
    for (const auto& n : {std::static_pointer_cast<RenderNode>(pass), child, grandchild}) {
        EXPECT_EQ(n->viewportPixelSize, (float2{256, 256}));
    }
}

// The subtree's quads are built for the context's sample count; the pass then draws them multisampled and
// resolves into its texture.
TEST_F(QVMetalCanvasRenderPassTest, DrawsItsSubtreeWhateverTheContextSampleCount) {
    auto multisampled = brushtest::fourSampleContext(*context);
    if (!multisampled) {
        GTEST_SKIP() << "no 4-sample support";
    }
    auto pass = RenderPass::make(multisampled.get(),
                                 RenderPass::Options{{1, 1, 1, 1}, LoadAction::clearThenLoad}, {8, 8});
    auto child = redSquare(*multisampled, 0, 0);
    pass->addChild(child);
    brushtest::frame(*pass);
    child->setTransform(float3x3Translation(6, 6));
    pass->setNeedsRender();
    brushtest::frame(*pass);
    const auto pixels = brushtest::pixelsOf(*multisampled, *pass->output);
    // The first square covers 0 to 1 and the moved square covers 6 to 7. (4,4) lies outside both
    // and keeps the white clear.
    EXPECT_EQ(at(pixels, 8, 0, 0), kRed);
    EXPECT_EQ(at(pixels, 8, 7, 7), kRed);
    EXPECT_EQ(at(pixels, 8, 4, 4), kWhite);
}

} // namespace
