#pragma once

#include "Model/ManagedObjects.h"

#include <memory>

class ProjectController;

// Locks or unlocks a layer against canvas touches, in the store, on the canvas and in the panel. The
// selection is left alone. Undo stores the prior value.
class LockCommand {
public:
    LockCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer, bool lock)
        : projectController(projectController), layer(std::move(layer)), lock(lock) {}

    void execute();

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    bool lock;
};
