/*
 * Gives a layer a new order value, marks the project edited, and moves the layer's canvas node and
 * panel entry to the layer's position in the model's list. A selected layer is then reselected so
 * the controls follow it. The step registers an undo that reruns the command with the old value.
 */
#include "Model/OrderLayerCommand.h"

#include "Model/AddLayerCanvasCommand.h"
#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/ProjectController.h"

#include <algorithm>

void OrderLayerCommand::execute() {
    auto& controller = projectController;
    auto record = layer ? layer->layerOrder() : nullptr;
    // A null layer, or one without an order record, changes nothing and registers no undo.
    if (!record) {
        return;
    }
    double oldOrder = record->order();
    record->setOrder(order);
    controller.markEdited();

    auto id = layer->id();
    auto layers = controller.model->layers();
    auto found = std::find(layers.begin(), layers.end(), layer);
    // A layer missing from the model's list keeps its node and entry where they are, though its
    // order value still changes and undo is still registered.
    if (found != layers.end()) {
        // The canvas holds nodes only for layers with a picture; the panel holds every layer.
        if (auto host = controller.canvasHost()) {
            host->moveLayer(id, AddLayerCanvasCommand::canvasIndex(*host, layers, layer));
        }
        if (auto panel = controller.layersPanel(); panel && id) {
            // The panel index is the layer's position in the full list, found by subtracting begin
            // from the found iterator.
            panel->moveLayer(*id, found - layers.begin());
            if (auto entry = controller.layersPanelEntry(id)) {
                entry->order = order;
            }
        }
    }
    // Reselecting reruns selectLayer, which refreshes the menu models, the controls and the edit
    // controller for the moved layer.
    if (controller.selectedLayer && controller.selectedLayer->id() == id) {
        controller.selectLayer(id);
    }
    controller.registerUndoStep([layer = layer, oldOrder](const std::shared_ptr<ProjectController>& target) {
        OrderLayerCommand(*target, layer, oldOrder).execute();
    });
}
