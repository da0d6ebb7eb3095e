/*
 * Exercises CanvasHost through the interface a project controller uses, with layer objects kept in
 * a projects store under a temporary home. Each test builds layers with makeLayer, turns them into
 * render nodes with buildRenderLayer, and then checks how stored settings reach the node, how edit
 * controllers of each kind are attached and removed, and what lastFramebufferImage returns once a
 * frame has been drawn.
 */
#include "CanvasHostTestSupport.h"

#include "Editor/Canvas/AdjustmentsEditController.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/MaskEditController.h"
#include "Model/AppNotification.h"
#include "Model/ManagedObjects.h"
#include "ModelTestSupport.h"
#include "QVMetalCanvas/Filters.h"

#include <gtest/gtest.h>

namespace foundation = quorbel::foundation;
namespace graphics = quorbel::graphics;

namespace {

// The host as the project controller reaches it, with layers from a projects store.
class EditorCanvasHostAdoptionTest : public canvastest::HostTest {
protected:
    // Gives each layer a fresh id, makes it visible and creates all three settings objects,
    // because the tests read and change settings through these objects before the layer is built.
    std::shared_ptr<LayerМО> makeLayer() {
        auto layer = LayerМО::make(store);
        layer->setId(foundation::UUID());
        layer->setVisible(true);
        layer->setAdjustmentSettings(AdjustmentSettingsМО::make(store));
        layer->setAnimateSettings(AnimateSettingsМО::make(store));
        layer->setMixSettings(MixSettingsМО::make(store));
        return layer;
    }
    // Calls made through this CanvasHost reference go through the host's public interface, while
    // host-> reaches the test host's own members to check the outcome.
    CanvasHost& canvasHost() { return *host; }

    // Must be declared before container, since members are initialised in declaration order and
    // container is built from home.path(); store is declared after container for the same reason.
    modeltest::TempHome home;
    std::shared_ptr<quorbel::store::PersistentContainer> container =
        modeltest::projectsContainer(home.path());
    std::shared_ptr<quorbel::store::ManagedObjectContext> store = container->viewContext();
};

TEST_F(EditorCanvasHostAdoptionTest, PostsOnTheApplicationsCentreByDefault) {
    EXPECT_EQ(CanvasViewController::make()->notificationCenter, AppNotification::center());
}

// Each stored value has a visible result on the node: locked clears isInteractive, opacity becomes
// alpha, a stored mask gives a texture and no provider, and translation(5, 6) shows up in the
// third column of the transform.
TEST_F(EditorCanvasHostAdoptionTest, BuildsALayersNodeWithItsStoredState) {
    auto layer = makeLayer();
    layer->setLocked(true);
    layer->animateSettings()->setSpeed(0.6f);
    layer->adjustmentSettings()->setOpacity(0.5f);
    layer->setMaskImage(canvastest::solidImage(4, 4, {255, 255, 255, 255}));
    layer->setDisplaceImage(canvastest::solidImage(4, 4, {255, 128, 0, 255}));
    layer->setTransform(graphics::AffineTransform::translation(5, 6));
    canvasHost().buildRenderLayer(canvastest::solidImage(10, 10, {0, 0, 255, 255}), layer);
    ASSERT_TRUE(canvasHost().hasLayerModel(*layer->id()));
    auto node = host->layerNode(*layer->id());
    EXPECT_FALSE(node->isInteractive);
    EXPECT_EQ(node->animationSpeed, 0.6f);
    EXPECT_EQ(node->alpha(), 0.5f);
    EXPECT_TRUE(node->maskTexture);
    EXPECT_FALSE(node->maskTextureProvider);
    EXPECT_TRUE(node->displaceTexture);
    EXPECT_EQ(node->transform().columns[2].x, 5);

    // A layer whose picture is missing gets no node, and the host does not fail.
    auto broken = makeLayer();
    // A null picture leaves no layer model, yet later mask and move calls with that id are
    // expected to return without failing.
    canvasHost().buildRenderLayer(nullptr, broken);
    EXPECT_FALSE(canvasHost().hasLayerModel(*broken->id()));
    canvasHost().setLayerMaskImage(broken->id(), canvastest::solidImage(4, 4, {0, 0, 0, 255}));
    canvasHost().moveLayer(broken->id(), 5);

    // Passing nullptr for the mask or displacement image clears that node's texture.
    canvasHost().setLayerMaskImage(layer->id(), nullptr);
    EXPECT_FALSE(node->maskTexture);
    canvasHost().setLayerDisplaceImage(layer->id(), nullptr);
    EXPECT_FALSE(node->displaceTexture);
}

// Fill in the mix settings selects fill mode and brushSize becomes the controller's size, with the
// host itself as the controller's delegate.
TEST_F(EditorCanvasHostAdoptionTest, AttachesTheToolOfEachKindWithTheLayersSettings) {
    auto layer = makeLayer();
    layer->mixSettings()->setFill(true);
    layer->mixSettings()->setBrushSize(0.3f);
    layer->animateSettings()->setSpeed(0.9f);
    layer->adjustmentSettings()->setBlending(7);
    canvasHost().buildRenderLayer(canvastest::solidImage(10, 10, {0, 0, 255, 255}), layer);
    auto node = host->layerNode(*layer->id());

    canvasHost().attachEditController(EditControllerKind::mask, layer);
    EXPECT_EQ(canvasHost().editControllerKind(), EditControllerKind::mask);
    auto mask = std::dynamic_pointer_cast<MaskEditController>(host->editController);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->mode, MaskEditController::Mode::fill);
    EXPECT_EQ(mask->size, 0.3f);
    EXPECT_EQ(mask->delegate().get(), static_cast<LayerEditControllerDelegate*>(host.get()));

    canvasHost().attachEditController(EditControllerKind::displace, layer);
    EXPECT_EQ(canvasHost().editControllerKind(), EditControllerKind::displace);
    EXPECT_EQ(node->animationSpeed, 0.9f);

    // The adjustment tool takes the node itself as the gesture target and makes it the focused
    // layer; blending value 7 is expected to arrive as multiply.
    canvasHost().attachEditController(EditControllerKind::adjustment, layer);
    EXPECT_EQ(canvasHost().editControllerKind(), EditControllerKind::adjustment);
    EXPECT_EQ(std::get<std::shared_ptr<RenderDisplaceImage>>(host->gestureTarget), node);
    EXPECT_EQ(node->blendingMode(), KRBlendingMode::multiply);
    EXPECT_EQ(host->focusedLayer, node);

    // Removing the tool resets the kind to none, empties the gesture target variant and hides the
    // focus frame.
    canvasHost().removeEditController();
    EXPECT_EQ(canvasHost().editControllerKind(), EditControllerKind::none);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host->gestureTarget));
    EXPECT_TRUE(host->layerFocusView->isHidden());
}

// Returns nothing before any frame has been drawn.
TEST_F(EditorCanvasHostAdoptionTest, LastFramebufferImageIsTheLastFrameFlipped) {
    EXPECT_FALSE(canvasHost().lastFramebufferImage());
    host->addLayer(canvastest::solidImage(100, 200, {0, 255, 0, 255}), std::nullopt, foundation::UUID(), true,
                   false);
    // Waiting for lastFrameRenderTime ensures at least one frame has completed, so a framebuffer
    // exists to read.
    ASSERT_TRUE(drawUntil([&] { return host->lastFrameRenderTime.has_value(); }));
    auto image = canvasHost().lastFramebufferImage();
    ASSERT_TRUE(image);
    const auto bytes = image->pixels();
    // For a green layer the first pixel must have green at 255 and red at 0.
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[0], 0);
}

} // namespace
