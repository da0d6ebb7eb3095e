#pragma once

#include "Model/Hosts/CanvasHost.h"
#include "Model/LayerImageCommand.h"

// A layer's displacement map: how its pixels flow (it does not move without one). Painted with the
// displacement tool.
struct DisplaceImageAttribute {
    static std::shared_ptr<const quorbel::graphics::Image> read(const LayerМО& layer) {
        return layer.displaceImage();
    }
    static void write(LayerМО& layer, const std::shared_ptr<const quorbel::graphics::Image>& image) {
        layer.setDisplaceImage(image);
    }
    static void showOnNode(CanvasHost& host, const std::optional<quorbel::foundation::UUID>& id,
                           const std::shared_ptr<const quorbel::graphics::Image>& image) {
        host.setLayerDisplaceImage(id, image);
    }
    static constexpr EditControllerKind tool = EditControllerKind::displace;
};

// Stores a new displacement map into a layer: the end of a displacement stroke, or an undo or redo.
using DisplaceLayerCommand = LayerImageCommand<DisplaceImageAttribute>;
