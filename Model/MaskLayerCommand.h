#pragma once

#include "Model/ManagedObjects.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>

class ProjectController;

// Stores a new mask (the layer shows fully without one) into a layer. The image it replaces goes into the
// undo image cache, and the undo action keeps only its identifier. With a cache identifier instead of an
// image, the image comes from the cache (none when the cache no longer holds it).
class MaskLayerCommand {
public:
    MaskLayerCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer,
                     std::shared_ptr<const quorbel::graphics::Image> image)
        : projectController(projectController), layer(std::move(layer)), image(std::move(image)) {}
    MaskLayerCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer,
                     std::optional<int> imageID)
        : projectController(projectController), layer(std::move(layer)), imageID(imageID) {}

    // alreadyOnCanvas: the canvas shows the new image already (the end of a stroke). Otherwise the node
    // gets the image, and when the layer is selected with the mask brush current, a fresh
    // mask tool, with the layer's mix settings.
    void execute(bool alreadyOnCanvas);

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    std::shared_ptr<const quorbel::graphics::Image> image;
    std::optional<int> imageID;
};
