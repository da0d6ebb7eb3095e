/*
 * Adds a layer's order record to the project, marks the project edited, defers the canvas and
 * panel work to a main-queue task, and registers a DeleteLayerCommand as its undo.
 */
#include "Model/AddLayerCommand.h"

#include "Model/AddLayerCanvasCommand.h"
#include "Model/DeleteLayerCommand.h"
#include "Model/ProjectController.h"
#include "platform/foundation/DispatchQueue.h"

void AddLayerCommand::execute() {
    auto& controller = projectController;
    // An image is ignored when a layer was given; a layer is made from the image only when none
    // exists yet.
    if (image && !layer) {
        layer = controller.model->projectMO->createLayer(image);
    }
    if (!layer || !layer->layerOrder()) {
        return;
    }
    controller.model->projectMO->addLayersObject(layer->layerOrder());
    controller.markEdited();

    std::weak_ptr<ProjectController> weak = controller.weak_from_this();
    // The layer pointer is captured by value, so the deferred task and the undo step act on this
    // layer whatever happens to the command.
    quorbel::foundation::DispatchQueue::main()->async([weak, layer = layer, select = shouldSelectLayer] {
        AddLayerCanvasCommand(weak, layer).execute(select);
    });

    controller.registerUndoStep([layer = layer](const std::shared_ptr<ProjectController>& target) {
        DeleteLayerCommand(*target, layer).execute();
    });
}
