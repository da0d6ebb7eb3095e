/*
 * Applies Adjust menu values to a layer, either as a preview through the canvas host or as a
 * stored change with an undo step.
 */
#include "Model/AdjustmentValueCommand.h"

#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/MenuBar.h"
#include "Model/ProjectController.h"

void AdjustmentValueCommand::preview() {
    if (auto host = projectController.canvasHost()) {
        host->applyAdjustmentValuesToEditController(viewModel);
    }
}

void AdjustmentValueCommand::execute() {
    auto& controller = projectController;
    auto layer = controller.model->layer(layerID);
    auto host = controller.canvasHost();
    auto settings = layer ? layer->adjustmentSettings() : nullptr;
    if (!layer || !host || !settings) {
        return;
    }
    // The snapshot is taken before update, so the undo step restores the earlier values; since
    // that undo runs execute again, it registers an undo step of its own.
    auto snapshot = settings->menuViewModel();
    settings->update(viewModel);
    controller.markEdited();

    auto id = layer->id();
    // Only a layer that already has a canvas node is refreshed there.
    if (id && host->hasLayerModel(*id)) {
        host->applyLayerAdjustmentSettings(id, settings);
    }
    if (controller.selectedLayerID() == id) {
        auto menu = controller.menuBar();
        if (menu && menu->currentMenuKind() == MenuBar::Menu::adjustment) {
            menu->setCurrentMenuModel(viewModel);
            // The menu model is replaced even with a null viewModel, but the buttons are updated
            // only for a non-null one.
            if (viewModel) {
                menu->updateCurrentMenuButtons(viewModel);
            }
        }
    }
    controller.registerUndoStep(
        [layerID = layerID, snapshot](const std::shared_ptr<ProjectController>& target) {
            AdjustmentValueCommand(*target, layerID, snapshot).execute();
        });
}
