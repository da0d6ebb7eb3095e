#pragma once

#include "Model/ManagedObjects.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>

class ProjectController;

// Stores the transform the canvas gestures gave a layer (none: the fitted placement) and places its node.
// A transform equal to the stored one changes nothing and registers nothing. Undo stores the prior one.
class TransforLayerCommand {
public:
    TransforLayerCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer,
                         std::optional<quorbel::graphics::AffineTransform> transform)
        : projectController(projectController), layer(std::move(layer)), transform(transform) {}

    void execute();

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    std::optional<quorbel::graphics::AffineTransform> transform;
};
