// What the project controller and its commands call on the canvas host: building a layer's node, its
// images and settings, and the edit tool of the current menu.

#include "Editor/Canvas/AdjustmentsEditController.h"
#include "Editor/Canvas/CanvasViewController.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/LayerSettingsApplying.h"
#include "Editor/Canvas/MaskEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Editor/Canvas/TextureReadback.h"
#include "Model/ManagedObjects.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/KRImage.h"

namespace gpu = quorbel::gpu;
namespace graphics = quorbel::graphics;

namespace {

// Mask textures are created so shaders can read them, write them and render into them.
constexpr auto kMaskUsage =
    gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite | gpu::TextureUsage::renderTarget;

} // namespace

// A layer with no id is skipped. If addLayer leaves no node under that id, nothing else is
// applied. Otherwise the node gets its adjustments, then the speed (only when animate settings
// exist; without them the node keeps its current speed), then its mask and displace images.
void CanvasViewController::buildRenderLayer(const std::shared_ptr<const graphics::Image>& image,
                                            const std::shared_ptr<LayerМО>& layer) {
    const auto id = layer ? layer->id() : std::nullopt;
    if (!id) {
        return;
    }
    addLayer(image, layer->transform(), *id, layer->visible(), layer->locked());
    auto node = layerNode(*id);
    if (!node) {
        return;
    }
    node->applyAdjustmentSettings(layer->adjustmentSettings().get());
    if (auto animate = layer->animateSettings()) {
        node->animationSpeed = animate->speed();
    }
    setLayerMaskImage(id, layer->maskImage());
    node->setDisplaceImage(layer->displaceImage());
}

bool CanvasViewController::hasLayerModel(const LayerID& id) const {
    return layerModels.count(id) != 0;
}

void CanvasViewController::setLayerMaskImage(const std::optional<LayerID>& id,
                                             const std::shared_ptr<const graphics::Image>& image) {
    auto node = id ? layerNode(*id) : nullptr;
    if (!node) {
        return;
    }
    // The texture provider is cleared before the new texture goes in. If KRImage::make gives null,
    // the node is left with no mask texture at all.
    node->maskTextureProvider = nullptr;
    auto mask = KRImage::make(node->context, image, kMaskUsage, false, false);
    node->maskTexture = mask ? mask->texture : nullptr;
}

void CanvasViewController::setLayerDisplaceImage(const std::optional<LayerID>& id,
                                                 const std::shared_ptr<const graphics::Image>& image) {
    if (auto node = id ? layerNode(*id) : nullptr) {
        node->setDisplaceImage(image);
    }
}

void CanvasViewController::applyLayerAdjustmentSettings(
    const std::optional<LayerID>& id, const std::shared_ptr<AdjustmentSettingsМО>& settings) {
    if (auto node = id ? layerNode(*id) : nullptr) {
        node->applyAdjustmentSettings(settings.get());
    }
}

// Classifies the current tool by its dynamic type. A null tool, or one of any other type, gives
// none.
EditControllerKind CanvasViewController::editControllerKind() const {
    if (dynamic_cast<const MaskEditController*>(editController.get())) {
        return EditControllerKind::mask;
    }
    if (dynamic_cast<const DisplaceEditController*>(editController.get())) {
        return EditControllerKind::displace;
    }
    if (dynamic_cast<const AdjustmentsEditController*>(editController.get())) {
        return EditControllerKind::adjustment;
    }
    return EditControllerKind::none;
}

// Without a layer, an id or a live node, or with kind none, the tool is removed. Mask and displace
// tools become the gesture target themselves, so pans paint. The adjustment tool leaves the node
// as the target, so pans, pinches and rotations still move the layer.
void CanvasViewController::attachEditController(EditControllerKind kind,
                                                const std::shared_ptr<LayerМО>& layer) {
    const auto id = layer ? layer->id() : std::nullopt;
    auto node = id ? layerNode(*id) : nullptr;
    if (kind == EditControllerKind::none || !node) {
        removeEditController();
        return;
    }
    if (kind == EditControllerKind::mask) {
        auto tool = MaskEditController::make(node);
        // The mask tool is configured from the layer's mix settings. The displace tool below uses
        // the animate settings.
        applySettings(layer->mixSettings().get(), *tool);
        editController = tool;
        setGestureTarget(editController);
    } else if (kind == EditControllerKind::displace) {
        auto tool = DisplaceEditController::make(node);
        applySettings(layer->animateSettings().get(), *tool);
        editController = tool;
        setGestureTarget(editController);
    } else {
        auto tool = AdjustmentsEditController::make(node);
        applySettings(layer->adjustmentSettings().get(), *tool);
        editController = tool;
        setGestureTarget(node);
    }
}

void CanvasViewController::removeEditController() {
    editController = nullptr;
    // A monostate target hides the focus frame and clears focusedLayer in setGestureTarget.
    setGestureTarget(std::monostate{});
}

// This and the two methods after it do nothing unless the current tool has the matching type.
void CanvasViewController::applyMixSettingsToEditController(const std::shared_ptr<MixSettingsМО>& settings) {
    if (auto tool = std::dynamic_pointer_cast<MaskEditController>(editController)) {
        applySettings(settings.get(), *tool);
    }
}

void CanvasViewController::applyAnimateSettingsToEditController(
    const std::shared_ptr<AnimateSettingsМО>& settings) {
    if (auto tool = std::dynamic_pointer_cast<DisplaceEditController>(editController)) {
        applySettings(settings.get(), *tool);
    }
}

void CanvasViewController::applyAdjustmentValuesToEditController(
    const std::shared_ptr<MenuViewModel>& viewModel) {
    if (auto tool = std::dynamic_pointer_cast<AdjustmentsEditController>(editController)) {
        tool->apply(viewModel.get());
    }
}

std::shared_ptr<const graphics::Image> CanvasViewController::lastFramebufferImage() {
    // Null when there is no canvas or no frame has been kept yet.
    if (!canvas || !canvas->lastFramebuffer) {
        return nullptr;
    }
    return makeUIImage(*canvas->lastFramebuffer, true);
}
