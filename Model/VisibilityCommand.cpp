/*
 * Writes the visibility to the store first. It then updates the canvas host and the layers panel,
 * each only when present, and registers an undo step that replays the command with the prior
 * value.
 */
#include "Model/VisibilityCommand.h"

#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/ProjectController.h"

void VisibilityCommand::execute() {
    auto& controller = projectController;
    if (!layer) {
        return;
    }
    bool prior = layer->visible();
    layer->setVisible(visible);
    controller.markEdited();
    auto id = layer->id();
    if (auto host = controller.canvasHost()) {
        host->setLayerVisible(id, visible);
    }
    // Selecting the same id again lets the selection react to the new visibility. The selection of
    // other layers stays as it was.
    if (controller.selectedLayer && controller.selectedLayer->id() == id) {
        controller.selectLayer(id);
    }
    if (auto panel = controller.layersPanel()) {
        // The entry is patched before reloadData so the reloaded row shows the new state. A
        // missing entry still gets a reload.
        if (auto entry = controller.layersPanelEntry(id)) {
            entry->isVisible = visible;
        }
        panel->reloadData();
    }
    controller.registerUndoStep([layer = layer, prior](const std::shared_ptr<ProjectController>& target) {
        VisibilityCommand(*target, layer, prior).execute();
    });
}
