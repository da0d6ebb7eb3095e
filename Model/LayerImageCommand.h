#pragma once

#include "Model/ManagedObjects.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>

class ProjectController;

// Stores a new image into one of a layer's painted images (its mask or its displacement map; Attribute
// names the layer's attribute, the node's texture and the brush tool). The image it replaces goes into the
// undo image cache, and the undo action keeps only its identifier. With a cache identifier instead of an
// image, the image comes from the cache (none when the cache no longer holds it).
template <class Attribute> class LayerImageCommand {
public:
    LayerImageCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer,
                      std::shared_ptr<const quorbel::graphics::Image> image)
        : projectController(projectController), layer(std::move(layer)), image(std::move(image)) {}
    LayerImageCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer,
                      std::optional<int> imageID)
        : projectController(projectController), layer(std::move(layer)), imageID(imageID) {}

    // alreadyOnCanvas: the canvas shows the new image already (the end of a stroke). Otherwise the node
    // gets the image, and when the layer is selected with the attribute's brush current, a fresh brush
    // tool with the layer's settings.
    void execute(bool alreadyOnCanvas);

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    std::shared_ptr<const quorbel::graphics::Image> image;
    std::optional<int> imageID;

private:
    // The image as it will read back from the store; the given one when encoding or decoding fails.
    static std::shared_ptr<const quorbel::graphics::Image>
    throughPNG(const std::shared_ptr<const quorbel::graphics::Image>& image);
};
