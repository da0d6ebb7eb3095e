/*
 * Replaces a layer's mask or displacement image, caches the image it replaces and registers an
 * undo step that restores that image by its cache identifier. The two explicit instantiations at
 * the end are the only attributes this file builds.
 */
#include "Model/LayerImageCommand.h"

#include "Model/DisplaceLayerCommand.h"
#include "Model/Hosts/CanvasHost.h"
#include "Model/ImageCache.h"
#include "Model/MaskLayerCommand.h"
#include "Model/ProjectController.h"
#include "platform/graphics/ImageCodec.h"

template <class Attribute> void LayerImageCommand<Attribute>::execute(bool alreadyOnCanvas) {
    auto& controller = projectController;
    if (!layer) {
        return;
    }
    // The replaced image goes to the cache before anything changes (a disabled cache keeps nothing).
    std::optional<int> priorID;
    if (auto prior = Attribute::read(*layer)) {
        priorID = controller.imageCache->store(prior);
    }
    if (imageID) {
        image = controller.imageCache->image(*imageID);
    } else if (image) {
        image = throughPNG(image);
    }
    // When both imageID and image are empty, or the cache no longer holds the identifier, a null
    // image is written, which clears the attribute.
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
    // The step keeps only priorID, so undoing on a layer that had no image writes null.
    // execute(false) then redraws the node, and that undo run registers a step of its own.
    controller.registerUndoStep([layer = layer, priorID](const std::shared_ptr<ProjectController>& target) {
        LayerImageCommand(*target, layer, priorID).execute(false);
    });
}

template <class Attribute>
std::shared_ptr<const quorbel::graphics::Image>
LayerImageCommand<Attribute>::throughPNG(const std::shared_ptr<const quorbel::graphics::Image>& image) {
    auto data = quorbel::graphics::pngData(*image);
    auto decoded = data ? quorbel::graphics::imageWithData(*data) : nullptr;
    return decoded ? decoded : image;
}

template class LayerImageCommand<MaskImageAttribute>;
template class LayerImageCommand<DisplaceImageAttribute>;
