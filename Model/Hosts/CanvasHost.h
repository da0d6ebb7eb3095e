#pragma once

#include "Model/Hosts/EditControllerKind.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>

class LayerМО;
class AdjustmentSettingsМО;
class AnimateSettingsМО;
class MixSettingsМО;
class MenuViewModel;

// What the project controller and its commands need of the editor's canvas host: the render node of each
// layer, keyed by the layer's id (its `layerModels` table), the edit tool (`editController`) with the
// canvas gesture target, and the animation. Main thread only.
//
// Every operation keyed by an id does nothing when the id is absent or has no node; callers treat a
// missing node as nothing to update.
class CanvasHost {
public:
    virtual ~CanvasHost() = default;

    // Builds the layer's node from `image` and puts it on top of every layer: placed by the layer's
    // stored transform (fitted to the canvas, centred, without one), visible and interactive as the layer's
    // `visible` and `locked` say; then gives the node the layer's adjustment settings, its animation speed
    // (when it has animate settings), its mask image (clearing the mask provider; usage shader read,
    // shader write and render target, not flipped) and its displacement image. No image: no node.
    // The caller moves the node to its place afterwards with moveLayer.
    virtual void buildRenderLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                                  const std::shared_ptr<LayerМО>& layer) = 0;
    // Whether `layerModels` has a node for this id.
    virtual bool hasLayerModel(const quorbel::foundation::UUID& id) const = 0;

    // Moves the node to `index` among the layer nodes, 0 the bottom-most; an index beyond the last puts it
    // on top.
    virtual void moveLayer(const std::optional<quorbel::foundation::UUID>& id, long index) = 0;
    // Takes the node out of `layerModels` and off the canvas.
    virtual void removeLayer(const std::optional<quorbel::foundation::UUID>& id) = 0;
    virtual void setLayerVisible(const std::optional<quorbel::foundation::UUID>& id, bool visible) = 0;
    // A locked node is skipped by hit testing and gestures.
    virtual void setLayerLocked(const std::optional<quorbel::foundation::UUID>& id, bool locked) = 0;
    // None returns the node to its fitted placement; the focus frame follows the focused node.
    virtual void setLayerTransform(const std::optional<quorbel::foundation::UUID>& id,
                                   const std::optional<quorbel::graphics::AffineTransform>& transform) = 0;

    // The node's mask: clears its mask texture provider, then sets its mask texture from the image (usage
    // shader read, shader write and render target, not flipped), or clears it without an image.
    virtual void setLayerMaskImage(const std::optional<quorbel::foundation::UUID>& id,
                                   const std::shared_ptr<const quorbel::graphics::Image>& image) = 0;
    // The node's displacement map (RenderDisplaceImage.setDisplaceImage): set from the image or cleared.
    virtual void setLayerDisplaceImage(const std::optional<quorbel::foundation::UUID>& id,
                                       const std::shared_ptr<const quorbel::graphics::Image>& image) = 0;
    // RenderDisplaceImage.applyAdjustmentSettings: hue, saturation, contrast, brightness, opacity, blending.
    virtual void applyLayerAdjustmentSettings(const std::optional<quorbel::foundation::UUID>& id,
                                              const std::shared_ptr<AdjustmentSettingsМО>& settings) = 0;

    // Starts or stops the displacement animation.
    virtual void setPlaying(bool playing) = 0;

    // The kind of the current edit tool.
    virtual EditControllerKind editControllerKind() const = 0;
    // Makes a new tool of `kind` for the layer's node, makes it the current tool and the gesture target
    // (for the adjustment tool the node itself is the gesture target), and applies the layer's settings of
    // that kind to it (mix settings to the mask tool, animate settings to the displacement tool and its
    // node's speed, adjustment settings to the adjustment tool and its node). The caller makes sure the
    // node exists. `none` is removeEditController.
    virtual void attachEditController(EditControllerKind kind, const std::shared_ptr<LayerМО>& layer) = 0;
    // No tool and no gesture target.
    virtual void removeEditController() = 0;
    // MixSettingsМО.apply to the current tool when it is a mask tool; nothing otherwise or without settings.
    virtual void applyMixSettingsToEditController(const std::shared_ptr<MixSettingsМО>& settings) = 0;
    // AnimateSettingsМО.apply to the current tool (and its node's speed) when it is a displacement tool.
    virtual void applyAnimateSettingsToEditController(const std::shared_ptr<AnimateSettingsМО>& settings) = 0;
    // AdjustmentsEditController.apply with the Adjust menu's options when the current tool is an adjustment
    // tool (a preview: the store is not touched); nothing otherwise.
    virtual void applyAdjustmentValuesToEditController(const std::shared_ptr<MenuViewModel>& viewModel) = 0;

    // Reads back every ended stroke, also those still waiting for a frame or on their way, and posts their
    // images before it returns: for when the canvas will draw no further frame the project could wait for.
    virtual void finishEndedStrokes() = 0;

    // The canvas's last drawn frame (KRCanvas.lastFramebuffer) read back flipped vertically, or nullptr
    // when nothing was drawn yet or the read-back failed.
    virtual std::shared_ptr<const quorbel::graphics::Image> lastFramebufferImage() = 0;
};
