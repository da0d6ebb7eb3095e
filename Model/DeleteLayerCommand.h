#pragma once

#include "Model/ManagedObjects.h"

#include <memory>

class ProjectController;

// Takes a layer out of the project, the panel and the canvas. Its objects stay in the context, unchanged,
// so the undo (an add of the same layer, not selected) puts it back at its old order.
class DeleteLayerCommand {
public:
    DeleteLayerCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer)
        : projectController(projectController), layer(std::move(layer)) {}

    void execute();

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
};
