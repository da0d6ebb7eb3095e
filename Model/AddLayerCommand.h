#pragma once

#include "Model/ManagedObjects.h"
#include "platform/graphics/Image.h"

#include <memory>

class ProjectController;

// Puts a layer into the project: a new one made from an image, a prepared copy, or one a delete took out
// (the same objects, back at their order). The canvas and the panel follow two main-queue turns later.
// Undo deletes it again.
class AddLayerCommand {
public:
    AddLayerCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer,
                    bool shouldSelectLayer)
        : projectController(projectController), layer(std::move(layer)),
          shouldSelectLayer(shouldSelectLayer) {}
    AddLayerCommand(ProjectController& projectController,
                    std::shared_ptr<const quorbel::graphics::Image> image, bool shouldSelectLayer)
        : projectController(projectController), image(std::move(image)),
          shouldSelectLayer(shouldSelectLayer) {}

    void execute();

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    std::shared_ptr<const quorbel::graphics::Image> image;
    bool shouldSelectLayer;
};
