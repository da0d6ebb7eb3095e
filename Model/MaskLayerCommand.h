#pragma once

#include "Model/Hosts/CanvasHost.h"
#include "Model/LayerImageCommand.h"

// A layer's mask: where the layer shows (it shows fully without one). Painted with the mask tool.
struct MaskImageAttribute {
    static std::shared_ptr<const quorbel::graphics::Image> read(const LayerМО& layer) {
        return layer.maskImage();
    }
    static void write(LayerМО& layer, const std::shared_ptr<const quorbel::graphics::Image>& image) {
        layer.setMaskImage(image);
    }
    static void showOnNode(CanvasHost& host, const std::optional<quorbel::foundation::UUID>& id,
                           const std::shared_ptr<const quorbel::graphics::Image>& image) {
        host.setLayerMaskImage(id, image);
    }
    static constexpr EditControllerKind tool = EditControllerKind::mask;
};

// Stores a new mask into a layer: the end of a mask stroke, a clear (no image), or an undo or redo.
using MaskLayerCommand = LayerImageCommand<MaskImageAttribute>;
