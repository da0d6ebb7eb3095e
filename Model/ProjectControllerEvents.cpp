// The project controller's notification handlers: each reads its payload (an object of another type
// counts as absent) and runs a command, or writes Mix and Animate values directly.
#include "Model/AddLayerCommand.h"
#include "Model/AdjustmentValueCommand.h"
#include "Model/AppNotification.h"
#include "Model/DeleteLayerCommand.h"
#include "Model/DisplaceLayerCommand.h"
#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/MenuBar.h"
#include "Model/Hosts/StrokeImage.h"
#include "Model/ImageHelpers.h"
#include "Model/LayersViewModel.h"
#include "Model/LockCommand.h"
#include "Model/MaskLayerCommand.h"
#include "Model/OrderLayerCommand.h"
#include "Model/ProjectController.h"
#include "Model/TransforLayerCommand.h"
#include "Model/VisibilityCommand.h"
#include "platform/graphics/ImageCodec.h"

#include <algorithm>

using quorbel::foundation::Notification;
using quorbel::foundation::UUID;
using ImagePtr = std::shared_ptr<const quorbel::graphics::Image>;

namespace {

// Copies the payload out only when the notification's object holds a T. Any other type, or no
// object, gives none, so every handler treats a mismatched payload as absent.
template <class T> std::optional<T> valueObject(const Notification& notification) {
    const T* value = notification.objectAs<T>();
    return value ? std::optional<T>(*value) : std::nullopt;
}

// Reads a payload sent as a shared_ptr<T>. A payload of any other type, including a plain T, gives
// null.
template <class T> std::shared_ptr<T> sharedObject(const Notification& notification) {
    const auto* value = notification.objectAs<std::shared_ptr<T>>();
    return value ? *value : nullptr;
}

// A new image object with the same pixels, through PNG; none when encoding or decoding fails.
ImagePtr pngCopy(const ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    // Either step can fail. A missing encoding skips decoding, and either failure gives none,
    // which the duplicate then stores as an absent map.
    auto data = quorbel::graphics::pngData(*image);
    return data ? quorbel::graphics::imageWithData(*data) : nullptr;
}

// The stroke's result goes to the layer that was painted, whichever is selected now. A stroke whose
// read-back failed, or whose layer has gone meanwhile, stores nothing: a stored map is never emptied.
template <class Command> void storeStroke(ProjectController& controller, const Notification& notification) {
    auto stroke = valueObject<StrokeImage>(notification);
    // The layer is found by the id carried with the stroke, not by the current selection. A stroke
    // without an image skips the lookup altogether.
    auto layer = stroke && stroke->image ? controller.model->layer(stroke->layerID) : nullptr;
    if (layer) {
        Command(controller, layer, stroke->image).execute(true);
    }
}

} // namespace

void ProjectController::onMainMenu(const Notification& notification) {
    // The payload is the menu's raw int. A value that menuFromRaw does not know, a missing
    // payload, or a missing menu bar ends the handler before anything is selected.
    auto raw = valueObject<int>(notification);
    auto menuKind = raw ? MenuBar::menuFromRaw(*raw) : std::nullopt;
    auto menu = menuBar();
    if (!menuKind || !menu) {
        return;
    }
    // The menu models and the edit tool are refreshed only after the menu has been selected, and
    // not at all when it could not be.
    menu->selectMenu(*menuKind, true);
    updateMenuModels();
    updateEditController();
}

void ProjectController::onMainMenuPlayPause(const Notification& notification) {
    auto playing = valueObject<bool>(notification);
    auto host = canvasHost();
    if (playing && host) {
        host->setPlaying(*playing);
    }
}

void ProjectController::onAnimateValue(const Notification& notification) {
    auto viewModel = sharedObject<MenuViewModel>(notification);
    // Without a selected layer, settings stays null. The displace edit tool then still receives
    // that null below, because its update does not depend on whether a value was written.
    auto settings = selectedLayer ? selectedLayer->animateSettings() : nullptr;
    if (settings && viewModel) {
        settings->update(viewModel);
        // Only a value actually written marks the project edited, so a notification without a
        // layer or a payload leaves closing with nothing new to keep.
        markEdited();
    }
    auto host = canvasHost();
    if (host && host->editControllerKind() == EditControllerKind::displace) {
        host->applyAnimateSettingsToEditController(settings);
    }
}

void ProjectController::onMixValue(const Notification& notification) {
    auto viewModel = sharedObject<MenuViewModel>(notification);
    auto settings = selectedLayer ? selectedLayer->mixSettings() : nullptr;
    if (settings && viewModel) {
        settings->update(viewModel);
        markEdited();
    }
    auto host = canvasHost();
    // Mirrors onAnimateValue, but for the mix settings and the mask edit tool.
    if (host && host->editControllerKind() == EditControllerKind::mask) {
        host->applyMixSettingsToEditController(settings);
    }
}

void ProjectController::onMixClear(const Notification&) {
    // Runs only when there is a mask to clear, so clearing an absent mask runs no command.
    if (selectedLayer && selectedLayer->maskImage()) {
        MaskLayerCommand(*this, selectedLayer, ImagePtr{}).execute(false);
    }
}

void ProjectController::onAdjustmentValue(const Notification& notification) {
    auto viewModel = sharedObject<MenuViewModel>(notification);
    if (!viewModel) {
        return;
    }
    // The command is built before the name is checked. A change notification previews the value
    // while the control moves, and a commit executes it. Any other name builds the command and
    // does neither.
    AdjustmentValueCommand command(*this, selectedLayerID(), viewModel);
    if (notification.name == AppNotification::UI::adjustmentValueChange) {
        command.preview();
    } else if (notification.name == AppNotification::UI::adjustmentValueCommit) {
        command.execute();
    }
}

void ProjectController::onLayerMenu(const Notification&) {
    auto viewModel = model->projectMO->layersViewModel();
    // The panel's view model comes from the project on each call and gets the current selection
    // before the layers are shown.
    viewModel->selectedLayerID = selectedLayerID();
    if (auto menu = menuBar()) {
        menu->setLayersVisible(true, viewModel);
    }
}

void ProjectController::onLayerMenuAdd(const Notification& notification) {
    auto image = sharedObject<const quorbel::graphics::Image>(notification);
    if (!image) {
        return;
    }
    // The picked image is scaled to the project's stored canvas width and height before it becomes
    // a layer.
    AddLayerCommand(*this,
                    scaledForCanvas(image, model->projectMO->canvasWidth(), model->projectMO->canvasHeight()),
                    true)
        .execute();
}

void ProjectController::onLayerMenuSelect(const Notification& notification) {
    selectLayer(valueObject<UUID>(notification));
}

void ProjectController::onLayerMenuDelete(const Notification&) {
    if (selectedLayer) {
        DeleteLayerCommand(*this, selectedLayer).execute();
    }
}

void ProjectController::onLayerMenuOrder(const Notification& notification) {
    auto entry = sharedObject<LayersViewModel::Layer>(notification);
    if (!entry) {
        return;
    }
    auto layers = model->layers();
    // The entry carries a layer id and its new order. The layer is looked up by id among the
    // current layers, so an entry whose layer is gone does nothing.
    auto found = std::find_if(layers.begin(), layers.end(),
                              [&](const auto& layer) { return layer->id() == entry->id; });
    if (found != layers.end()) {
        OrderLayerCommand(*this, *found, entry->order).execute();
    }
}

void ProjectController::onLayerMenuVisibility(const Notification& notification) {
    auto visible = valueObject<bool>(notification);
    // Needs both a selection and a bool payload; without either, nothing changes.
    if (selectedLayer && visible) {
        VisibilityCommand(*this, selectedLayer, *visible).execute();
    }
}

void ProjectController::onLayerMenuLock(const Notification& notification) {
    auto lock = valueObject<bool>(notification);
    if (selectedLayer && lock) {
        LockCommand(*this, selectedLayer, *lock).execute();
    }
}

void ProjectController::onLayerMenuDuplicate(const Notification&) {
    auto source = selectedLayer;
    if (!source || !source->image()) {
        return;
    }
    auto layers = model->layers();
    // The source is found by pointer in the bottom-first list. A selected layer that is not among
    // the project's layers ends the duplication.
    auto position = std::find(layers.begin(), layers.end(), source);
    if (position == layers.end()) {
        return;
    }
    // The copy goes just above its source. It gets the midpoint between the source and the next
    // layer up, so orders 2 and 3 give 2.5. A topmost source gets its order plus one, so 5 gives
    // 6.
    double order = source->layerOrder()->order();
    if (position + 1 != layers.end()) {
        order = (order + (*(position + 1))->layerOrder()->order()) * 0.5;
    } else {
        order += 1;
    }
    // The copy starts from the source's image. When creation fails, nothing else is set and no
    // command runs.
    auto copy = model->projectMO->createLayer(source->image());
    if (!copy) {
        return;
    }
    copy->layerOrder()->setOrder(order);
    copy->setTransform(source->transform());
    // The maps go through PNG, so the copy gets image objects of its own rather than the source's.
    copy->setDisplaceImage(pngCopy(source->displaceImage()));
    copy->setMaskImage(pngCopy(source->maskImage()));
    // Each settings group is passed to copy with the duplicate's group, and only when both layers
    // have that group.
    if (auto settings = source->animateSettings(); settings && copy->animateSettings()) {
        settings->copy(*copy->animateSettings());
    }
    if (auto settings = source->adjustmentSettings(); settings && copy->adjustmentSettings()) {
        settings->copy(*copy->adjustmentSettings());
    }
    if (auto settings = source->mixSettings(); settings && copy->mixSettings()) {
        settings->copy(*copy->mixSettings());
    }
    // The duplicate is fully set up before the add command runs.
    AddLayerCommand(*this, copy, false).execute();
}

void ProjectController::onCanvasSelect(const Notification& notification) {
    auto tapped = valueObject<UUID>(notification);
    // Tapping the selected layer again deselects it, and tapping another selects that one. A
    // missing payload always clears the selection: it either equals an empty selection or selects
    // none.
    selectLayer(tapped == selectedLayerID() ? std::nullopt : tapped);
}

void ProjectController::onCanvasEndTransformation(const Notification& notification) {
    auto transform = valueObject<quorbel::graphics::AffineTransform>(notification);
    // Only an AffineTransform payload runs the command, which is given the selected layer as it
    // stands.
    if (transform) {
        TransforLayerCommand(*this, selectedLayer, transform).execute();
    }
}

void ProjectController::onCanvasDrawDisplace(const Notification& notification) {
    storeStroke<DisplaceLayerCommand>(*this, notification);
}

void ProjectController::onCanvasDrawMask(const Notification& notification) {
    storeStroke<MaskLayerCommand>(*this, notification);
}

void ProjectController::onEditorUndo() {
    // Undo runs only when there is something to undo and no undo or redo is in progress, so a
    // request that arrives during one is dropped rather than nested.
    if (undoManager->canUndo() && !undoManager->isUndoing() && !undoManager->isRedoing()) {
        undoManager->undo();
    }
}

void ProjectController::onEditorRedo() {
    if (undoManager->canRedo() && !undoManager->isUndoing() && !undoManager->isRedoing()) {
        undoManager->redo();
    }
}

void ProjectController::onDidUndo() {
    // Refreshes the buttons from the undo manager's state once an undo has finished.
    updateUndoRedoButtons();
}

void ProjectController::onDidRedo() {
    updateUndoRedoButtons();
}
