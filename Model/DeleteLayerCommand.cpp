/*
 * Removes the layer from the project's layer set, the layers panel and the canvas, and clears the
 * selection if it held that layer. It then registers an undo that adds the same layer object back,
 * unselected.
 */
#include "Model/DeleteLayerCommand.h"

#include "Model/AddLayerCommand.h"
#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/ProjectController.h"

void DeleteLayerCommand::execute() {
    auto& controller = projectController;
    // If there is no layer or no order object, nothing is removed and no undo step is registered.
    if (!layer || !layer->layerOrder()) {
        return;
    }
    auto id = layer->id();
    controller.model->projectMO->removeLayersObject(layer->layerOrder());
    controller.markEdited();
    if (auto panel = controller.layersPanel(); panel && id) {
        panel->deleteLayer(*id);
    }
    if (auto host = controller.canvasHost()) {
        host->removeLayer(id);
    }
    if (controller.selectedLayer && controller.selectedLayer->id() == id) {
        controller.selectLayer(std::nullopt);
    }
    controller.registerUndoStep([layer = layer](const std::shared_ptr<ProjectController>& target) {
        AddLayerCommand(*target, layer, false).execute();
    });
}
