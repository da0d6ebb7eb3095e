/*
 * Sets a layer's lock in the store, then on the canvas and in the open panel, and registers an
 * undo step with the prior value.
 */
#include "Model/LockCommand.h"

#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/ProjectController.h"

void LockCommand::execute() {
    auto& controller = projectController;
    if (!layer) {
        return;
    }
    // Read before the write so undo can restore it. Undoing an unchanged lock rewrites the same
    // value.
    bool prior = layer->locked();
    layer->setLocked(lock);
    controller.markEdited();
    auto id = layer->id();
    if (auto host = controller.canvasHost()) {
        host->setLayerLocked(id, lock);
    }
    if (auto panel = controller.layersPanel()) {
        if (auto entry = controller.layersPanelEntry(id)) {
            entry->isLocked = lock;
        }
        panel->reloadData();
    }
    controller.registerUndoStep([layer = layer, prior](const std::shared_ptr<ProjectController>& target) {
        LockCommand(*target, layer, prior).execute();
    });
}
