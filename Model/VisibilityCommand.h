#pragma once

#include "Model/ManagedObjects.h"

#include <memory>

class ProjectController;

// Shows or hides a layer in the store, on the canvas and in the panel; the selected layer is selected
// again, so a hidden one loses its controls and tool. Undo stores the prior value (registered even when
// the value did not change).
class VisibilityCommand {
public:
    VisibilityCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer, bool visible)
        : projectController(projectController), layer(std::move(layer)), visible(visible) {}

    void execute();

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    bool visible;
};
