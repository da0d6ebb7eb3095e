/*
 * Stores the new transform, then places the canvas node, then registers an undo step. That undo
 * step runs this command again with the prior transform, so it registers a step of its own in
 * turn.
 */
#include "Model/TransforLayerCommand.h"

#include "Model/Hosts/CanvasHost.h"
#include "Model/ProjectController.h"

void TransforLayerCommand::execute() {
    auto& controller = projectController;
    if (!layer) {
        return;
    }
    auto prior = layer->transform();
    // This check comes before any write, so a gesture that ends where it began leaves the project
    // unedited.
    if (prior == transform) {
        return;
    }
    layer->setTransform(transform);
    controller.markEdited();
    if (auto host = controller.canvasHost()) {
        host->setLayerTransform(layer->id(), transform);
    }
    // The closure holds the layer by shared pointer and the prior optional by value. It acts on
    // the controller it is given, not on this one.
    controller.registerUndoStep([layer = layer, prior](const std::shared_ptr<ProjectController>& target) {
        TransforLayerCommand(*target, layer, prior).execute();
    });
}
