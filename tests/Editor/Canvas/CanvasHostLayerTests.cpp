/*
 * Checks how the host sets up its canvas and manages layer nodes on a 1080 x 1920 canvas: the view
 * stack inside the container, fitting and centring of layers without a transform, stacking order
 * and clamped moves, layers that have no image and so get no node, visibility and locking. A
 * separate test builds a host with a zero-height canvas.
 */
#include "CanvasHostTestSupport.h"

#include "platform/gpu/Device.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace foundation = quorbel::foundation;
namespace ui = quorbel::ui;
using canvastest::HostTest;

namespace {

// Maps a point through a 3 x 3 transform using homogeneous coordinates, so z is 1 for an affine
// result.
float3 apply(const float3x3& m, float x, float y) {
    return m * float3{x, y, 1};
}

class EditorCanvasHostLayersTest : public HostTest {
protected:
    // Gives an aspect of 1080 / 1920 = 0.5625, which the container's bounds must match.
    ui::Size canvasSize() const override { return {1080, 1920}; }
};

TEST_F(EditorCanvasHostLayersTest, SetsUpCanvasBackgroundAndContainer) {
    ASSERT_TRUE(host->context && host->canvas);
    EXPECT_EQ(host->canvas->viewportPixelSize(), (float2{1080, 1920}));
    // The device's highest sample count, except on a processor, where image nodes smooth their own edges.
    EXPECT_EQ(host->context->options->sampleCount,
              host->context->device->isCPU() ? 1 : host->context->deviceFeatures->maxSampleCount);
    ASSERT_TRUE(host->canvas->backgroundNode);
    EXPECT_EQ(host->canvas->backgroundNode->children().size(), 1u);
    EXPECT_TRUE(host->layerModels.empty());
    auto container = host->canvasContainer.lock();
    ASSERT_TRUE(container);
    EXPECT_NEAR(container->bounds().size.width / container->bounds().size.height, 0.5625, 1e-3);
    // Metal view, focus frame, cursor, bottom to top.
    ASSERT_EQ(container->subviews().size(), 3u);
    // Index 0 is the Metal view, so the focus frame and brush cursor draw above the picture.
    EXPECT_EQ(container->subviews()[1], host->layerFocusView);
    EXPECT_EQ(container->subviews()[2], host->brushView);
    EXPECT_TRUE(host->layerFocusView->isHidden());
    EXPECT_TRUE(host->brushView->isHidden());
}

// A 2000 x 1000 image fitted to width 1080 is scaled by 0.54 to 1080 x 540, then centred
// vertically: top at (1920 - 540) / 2 = 690 and bottom at 690 + 540 = 1230.
TEST_F(EditorCanvasHostLayersTest, LayerWithoutTransformIsFittedAndCentred) {
    const foundation::UUID id;
    auto node = addLayer(id, 2000, 1000);
    ASSERT_TRUE(node);
    const auto& m = node->anchoredTransform();
    const float3 topLeft = apply(m, 0, 0);
    const float3 bottomRight = apply(m, 2000, 1000);
    EXPECT_NEAR(topLeft.x, 0, 1e-2);
    EXPECT_NEAR(topLeft.y, 690, 1e-2);
    EXPECT_NEAR(bottomRight.x, 1080, 1e-2);
    EXPECT_NEAR(bottomRight.y, 1230, 1e-2);

    // A stored transform places it; none returns it to the fitted placement.
    host->setLayerTransform(id, quorbel::graphics::AffineTransform{2, 0, 0, 2, 10, 20});
    // The stored transform replaces the fit completely: scale 2 and translation (10, 20) send (1,
    // 1) to (12, 22).
    EXPECT_EQ(apply(node->anchoredTransform(), 1, 1), (float3{12, 22, 1}));
    // Removing the transform brings back the fitted placement, with its top edge again at 690.
    host->setLayerTransform(id, std::nullopt);
    EXPECT_NEAR(apply(node->anchoredTransform(), 0, 0).y, 690, 1e-2);
}

TEST_F(EditorCanvasHostLayersTest, StackingOrderAndMoves) {
    const foundation::UUID a, b, c, missing;
    auto nodeA = addLayer(a, 10, 10);
    auto nodeB = addLayer(b, 10, 10);
    auto nodeC = addLayer(c, 10, 10);
    // Lists the canvas node's children bottom first, which is the order layers were added.
    const auto order = [&] {
        std::vector<RenderNode*> nodes;
        for (const auto& child : host->canvas->node->children()) {
            nodes.push_back(child.get());
        }
        return nodes;
    };
    EXPECT_EQ(order(), (std::vector<RenderNode*>{nodeA.get(), nodeB.get(), nodeC.get()}));
    host->moveLayer(c, 0);
    EXPECT_EQ(order(), (std::vector<RenderNode*>{nodeC.get(), nodeA.get(), nodeB.get()}));
    // An index counting layers without a node is clamped instead of running past the children.
    host->moveLayer(c, 7);
    // Index 7 is clamped to the last position, so c ends up on top again.
    EXPECT_EQ(order(), (std::vector<RenderNode*>{nodeA.get(), nodeB.get(), nodeC.get()}));
    // A negative index is clamped to 0, putting c at the bottom.
    host->moveLayer(c, -3);
    EXPECT_EQ(order().front(), nodeC.get());
    // Neither a missing id nor an unknown id moves anything.
    host->moveLayer(std::nullopt, 1);
    host->moveLayer(missing, 1);
    EXPECT_EQ(order().front(), nodeC.get());
}

// A layer added with a null image gets no node and no layer model, and visible, locked and remove
// calls on it change nothing.
TEST_F(EditorCanvasHostLayersTest, LayerWithoutImageGetsNoNodeAndCountsForNoIndex) {
    const foundation::UUID bottom, broken, top;
    addLayer(bottom, 10, 10);
    host->addLayer(nullptr, std::nullopt, broken, true, false);
    addLayer(top, 10, 10);
    EXPECT_FALSE(host->layerNode(broken));
    EXPECT_EQ(host->layerModels.size(), 2u);
    host->setLayerVisible(broken, false);
    host->setLayerLocked(broken, true);
    host->removeLayer(broken);
    EXPECT_EQ(host->canvas->node->children().size(), 2u);
    // The top layer is the third of the project but the second node.
    EXPECT_EQ(host->nodeIndex({bottom, broken, top}, top), 1);
    EXPECT_EQ(host->nodeIndex({bottom, broken, top}, bottom), 0);
}

// Hiding clears isVisible and locking clears isInteractive; unlocking restores interaction, and
// removal drops the node from the canvas.
TEST_F(EditorCanvasHostLayersTest, VisibleLockedAndRemove) {
    const foundation::UUID id;
    auto node = addLayer(id, 10, 10);
    host->setLayerVisible(id, false);
    host->setLayerLocked(id, true);
    EXPECT_FALSE(node->isVisible);
    EXPECT_FALSE(node->isInteractive);
    host->setLayerLocked(id, false);
    EXPECT_TRUE(node->isInteractive);
    host->removeLayer(id);
    EXPECT_FALSE(host->layerNode(id));
    EXPECT_TRUE(host->canvas->node->children().empty());
}

// Builds its own headless 200 x 400 point window at scale 2 without the fixture, so that the
// canvas height can be set to 0 before the view loads.
TEST(EditorCanvasHostSetupTest, ZeroHeightCanvasKeepsAFiniteContainer) {
    enginetest::enableValidation();
    canvastest::useSourceResources();
    ui::Screen::main().configure({200, 400}, 2);
    auto window = ui::Window::make({.headless = true, .size = ui::Size{200, 400}, .scale = 2.0});
    auto host = canvastest::TestHost::make();
    host->canvasSize = {1080, 0};
    window->setRootViewController(host);
    auto container = host->canvasContainer.lock();
    ASSERT_TRUE(container);
    EXPECT_TRUE(std::isfinite(container->bounds().size.width));
    EXPECT_TRUE(std::isfinite(container->bounds().size.height));
    window->setRootViewController(nullptr);
}

} // namespace
