#pragma once

#include "Model/ManagedObjects.h"

#include <memory>

class ProjectController;

// Gives a layer a new order value (chosen by the layers panel to sort between its new neighbours) and moves
// its node and panel entry there. Undo restores the old value.
class OrderLayerCommand {
public:
    OrderLayerCommand(ProjectController& projectController, std::shared_ptr<LayerМО> layer, double order)
        : projectController(projectController), layer(std::move(layer)), order(order) {}

    void execute();

    ProjectController& projectController;
    std::shared_ptr<LayerМО> layer;
    double order;
};
