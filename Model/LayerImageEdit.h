#pragma once

#include "Model/Hosts/CanvasHost.h"
#include "Model/ImageCache.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectController.h"
#include "platform/graphics/ImageCodec.h"

#include <memory>
#include <optional>

// The steps MaskLayerCommand and DisplaceLayerCommand share; Attribute names the layer's image
// attribute, the node's texture and the brush tool of one of them.
template <class Attribute> struct LayerImageEdit {
    using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

    // Stores the new image into the layer (and onto the canvas unless it shows it already) and returns
    // the cache identifier of the image it replaced (none when the layer had none).
    static std::optional<int> apply(ProjectController& controller, const std::shared_ptr<LayerМО>& layer,
                                    ImagePtr image, std::optional<int> imageID, bool alreadyOnCanvas) {
        std::optional<int> priorID;
        if (auto prior = Attribute::read(*layer)) {
            priorID = controller.imageCache->store(prior);
        }
        if (imageID) {
            image = controller.imageCache->image(*imageID);
        } else if (image) {
            image = throughPNG(image);
        }
        Attribute::write(*layer, image);
        controller.markEdited();

        auto host = controller.canvasHost();
        auto id = layer->id();
        if (!alreadyOnCanvas && host && id && host->hasLayerModel(*id)) {
            Attribute::showOnNode(*host, id, image);
            if (controller.selectedLayerID() == id && host->editControllerKind() == Attribute::tool) {
                host->attachEditController(Attribute::tool, layer);
            }
        }
        return priorID;
    }

    // The image as it will read back from the store; the given one when encoding or decoding fails.
    static ImagePtr throughPNG(const ImagePtr& image) {
        auto data = quorbel::graphics::pngData(*image);
        auto decoded = data ? quorbel::graphics::imageWithData(*data) : nullptr;
        return decoded ? decoded : image;
    }
};
