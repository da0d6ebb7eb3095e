/*
 * Runs one open project in the editor: it reacts to menu, canvas and undo notifications and keeps
 * the layer selection, menus and edit tool in step. make constructs the controller under a
 * shared_ptr and then calls start. start builds the idle-save timer, registers observers, sizes
 * the canvas, loads layers asynchronously and sets the reopen key. Edits are saved in two ways: a
 * rest save that encodes in the background and then writes, guarded by a ticket, and a closing
 * save that stores or deletes the project and posts didSaveProject. The editor is held weakly, and
 * every host is looked up through it on each call.
 */
#include "Model/ProjectController.h"

#include "Model/AddLayerCanvasCommand.h"
#include "Model/AppNotification.h"
#include "Model/Hosts/AppShell.h"
#include "Model/Hosts/CanvasHost.h"
#include "Model/Hosts/EditorScreen.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/Hosts/MenuBar.h"
#include "Model/ImageHelpers.h"
#include "Model/LayersViewModel.h"
#include "Model/ProjectControllerSaveNotice.h"
#include "Model/ProjectsDataModel.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/containers/AlertController.h"

#include <utility>

using quorbel::foundation::DispatchQueue;
using quorbel::foundation::NotificationCenter;
using quorbel::foundation::UndoManager;
using quorbel::foundation::UserDefaults;
using quorbel::foundation::UUID;

// Uses a fresh ImageCache. Undo then stays enabled only if that cache reports isEnabled.
std::shared_ptr<ProjectController> ProjectController::make(std::shared_ptr<ProjectModel> model,
                                                           const std::shared_ptr<EditorScreen>& editor) {
    return make(std::move(model), editor, std::make_shared<ImageCache>());
}

std::shared_ptr<ProjectController> ProjectController::make(std::shared_ptr<ProjectModel> model,
                                                           const std::shared_ptr<EditorScreen>& editor,
                                                           std::shared_ptr<ImageCache> imageCache) {
    // The object must be owned by a shared_ptr before start runs, because start and
    // registerObservers use weak_from_this and shared_from_this. That is why start is called here
    // and not in the constructor.
    std::shared_ptr<ProjectController> controller(
        new ProjectController(std::move(model), editor, std::move(imageCache)));
    controller->start();
    return controller;
}

ProjectController::ProjectController(std::shared_ptr<ProjectModel> model,
                                     const std::shared_ptr<EditorScreen>& editor,
                                     std::shared_ptr<ImageCache> imageCache)
    : model(std::move(model)), editor(editor), undoManager(std::make_shared<UndoManager>()),
      imageCache(std::move(imageCache)) {}

void ProjectController::start() {
    // Both idle-save callbacks hold only a weak pointer, so the timer does not keep the controller
    // alive. The first answers whether the editor has a touch down; the second runs the rest save.
    std::weak_ptr<ProjectController> weak = weak_from_this();
    idleSave_ = std::make_unique<IdleSave>(
        IdleSave::defaultInterval, IdleSave::defaultLongestWait,
        [weak] {
            auto self = weak.lock();
            auto screen = self ? self->editor.lock() : nullptr;
            return screen && screen->hasTouchesDown();
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->saveAfterRest();
            }
        });
    registerObservers();
    setupCanvasSize();
    loadLayers();
    // A null or disabled image cache turns undo off for this controller and posts undoDisabled.
    if (!imageCache || !imageCache->isEnabled) {
        isUndoEnabled = false;
        AppNotification::center()->post(AppNotification::Model::undoDisabled);
    }
    writeReopenKey();
}

ProjectController::~ProjectController() {
    // Observers are removed by raw pointer, because no shared pointer to this can be formed once
    // destruction has begun.
    AppNotification::center()->removeObserver(this);
    NotificationCenter::defaultCenter()->removeObserver(this);
}

void ProjectController::registerObservers() {
    using Handler = void (ProjectController::*)(const quorbel::foundation::Notification&);
    using UI = AppNotification::UI;
    using Canvas = AppNotification::Canvas;
    // Each pair maps a notification name to a handler. The value-change and commit notifications
    // of the animate, mix and adjustment menus share one handler per menu.
    const std::pair<const char*, Handler> handlers[] = {
        {UI::mainMenuSegment, &ProjectController::onMainMenu},
        {UI::mainMenuPlayPause, &ProjectController::onMainMenuPlayPause},
        {UI::animateValueChange, &ProjectController::onAnimateValue},
        {UI::animateValueCommit, &ProjectController::onAnimateValue},
        {UI::mixValueChange, &ProjectController::onMixValue},
        {UI::mixValueCommit, &ProjectController::onMixValue},
        {UI::mixClear, &ProjectController::onMixClear},
        {UI::adjustmentValueChange, &ProjectController::onAdjustmentValue},
        {UI::adjustmentValueCommit, &ProjectController::onAdjustmentValue},
        {UI::mainMenuLayers, &ProjectController::onLayerMenu},
        {UI::menuLayersAdd, &ProjectController::onLayerMenuAdd},
        {UI::menuLayerSelect, &ProjectController::onLayerMenuSelect},
        {UI::menuLayerDelete, &ProjectController::onLayerMenuDelete},
        {UI::menuLayersOrder, &ProjectController::onLayerMenuOrder},
        {UI::menuLayerVisibility, &ProjectController::onLayerMenuVisibility},
        {UI::menuLayerDuplicate, &ProjectController::onLayerMenuDuplicate},
        {UI::menuLayerLock, &ProjectController::onLayerMenuLock},
        {Canvas::selectLayer, &ProjectController::onCanvasSelect},
        {Canvas::endTransformation, &ProjectController::onCanvasEndTransformation},
        {Canvas::endDrawingDisplace, &ProjectController::onCanvasDrawDisplace},
        {Canvas::endDrawingMask, &ProjectController::onCanvasDrawMask},
    };
    auto self = shared_from_this();
    auto center = AppNotification::center();
    for (const auto& [name, handler] : handlers) {
        center->addObserver(self, handler, name);
    }
    center->addObserver(self, &ProjectController::onEditorUndo, UI::editorUndo);
    center->addObserver(self, &ProjectController::onEditorRedo, UI::editorRedo);
    center->addObserver(self, &ProjectController::saveProject, AppNotification::Model::saveProject);
    center->addObserver(self, &ProjectController::willExitEdit, AppNotification::Model::willExit);

    // Undo and redo change notifications come from the platform's default center rather than the
    // app center. The destructor removes this controller from both centers.
    auto platformCenter = NotificationCenter::defaultCenter();
    platformCenter->addObserver(self, &ProjectController::onDidUndo, UndoManager::didUndoChangeNotification);
    platformCenter->addObserver(self, &ProjectController::onDidRedo, UndoManager::didRedoChangeNotification);
}

void ProjectController::setupCanvasSize() {
    if (auto screen = editor.lock()) {
        screen->setupCanvas(model->projectMO->canvasWidth(), model->projectMO->canvasHeight());
    }
}

void ProjectController::loadLayers() {
    std::weak_ptr<ProjectController> weak = weak_from_this();
    // Layers are read inside the view context's perform block. Each layer's render layer is then
    // built in its own main-queue task, and didLoadLayers is queued after all of them.
    viewContext()->perform([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        for (const auto& layer : self->model->layers()) {
            DispatchQueue::main()->async([weak, layer] {
                if (auto controller = weak.lock()) {
                    AddLayerCanvasCommand command(weak, layer);
                    AddLayerCanvasCommand::buildRenderLayer(controller->canvasHost(), layer->image(), layer,
                                                            command, false);
                }
            });
        }
        DispatchQueue::main()->async([weak] {
            if (auto controller = weak.lock()) {
                controller->didLoadLayers();
            }
        });
    });
}

void ProjectController::didLoadLayers() {
    auto menu = menuBar();
    if (menu) {
        // The animate menu is selected before the top layer is examined, so that the animate view
        // model can be installed below.
        menu->selectMenu(MenuBar::Menu::animate, false);
    }
    auto layers = model->layers();
    if (!layers.empty()) {
        // The last layer in the model's list becomes the selection.
        selectedLayer = layers.back();
        // A hidden top layer is selected but not editable, as when it is picked in the layers panel: the
        // placeholder shows and no tool is attached.
        const bool editable = selectedLayer->visible();
        setLayerControlsEnabled(editable);
        // Only the animate menu's model is installed here. Other menus get theirs through
        // updateMenuModels on a later selection.
        if (editable && menu && menu->currentMenuKind() == MenuBar::Menu::animate) {
            auto settings = selectedLayer->animateSettings();
            auto viewModel = settings ? settings->menuViewModel() : nullptr;
            menu->setCurrentMenuModel(viewModel);
            if (viewModel) {
                menu->updateCurrentMenuButtons(viewModel);
            }
        }
        updateEditController();
    } else {
        // With no layers, the menu containers hide and the empty label shows. selectedLayer is
        // left as it was.
        setLayerControlsEnabled(false);
    }
    auto layersViewModel = model->projectMO->layersViewModel();
    // The layers view model gets the ID of the current selection, which is empty when nothing is
    // selected.
    layersViewModel->selectedLayerID = selectedLayerID();
    // Only a new project opens the layers list right away.
    if (model->isNew && menu) {
        menu->setLayersVisible(true, layersViewModel);
    }
}

void ProjectController::setLayerControlsEnabled(bool enabled) {
    if (auto menu = menuBar()) {
        // Enabling shows the segment and bottom containers and hides the empty label; disabling
        // does the reverse.
        menu->setMenuSegmentContainerHidden(!enabled);
        menu->setBottomContainerHidden(!enabled);
        menu->setEmpyLabelViewHidden(enabled);
    }
}

bool ProjectController::hasEdits() const {
    // The project counts as edited when the undo stack holds a step or markEdited has run.
    return undoManager->canUndo() || edited;
}

void ProjectController::markEdited() {
    edited = true;
    // While a rest save is encoding, this flag tells finishSaveAfterRest to take the canvas state
    // again before writing.
    if (restSaveEncoding_) {
        editedWhileEncoding_ = true;
    }
    if (idleSave_) {
        idleSave_->noteEdit();
    }
}

void ProjectController::storePreview() {
    if (auto host = canvasHost()) {
        if (auto frame = host->lastFramebufferImage()) {
            // The last framebuffer image is rotated 180 degrees before it is stored as the
            // preview. A null at any step leaves the old preview in place.
            if (auto preview = rotated(frame, 180, true)) {
                model->projectMO->setPreview(preview);
            }
        }
    }
}

void ProjectController::save() {
    // Set by willExitEdit for an untouched stored project, so the close deletes that project
    // instead of saving it.
    if (dropsStoredProject_) {
        // Nothing of the open project changes here: a failed delete leaves it as it was for Cancel.
        storeThenReport(&ProjectModel::deleteStoredProject);
        return;
    }
    if (!model->projectMO->isDeleted()) {
        storePreview();
    }
    // With no edits, nothing is stored and didSaveProject is posted at once.
    if (!hasEdits()) {
        // The shell may release this controller inside the post: nothing may touch it afterwards.
        AppNotification::center()->post(AppNotification::Model::didSaveProject);
        return;
    }
    storeThenReport(&ProjectModel::save);
}

void ProjectController::storeThenReport(bool (ProjectModel::*store)()) {
    // The store runs inside the view context's perform block. If the controller is already gone by
    // then, both the store and the report are skipped.
    std::weak_ptr<ProjectController> weak = weak_from_this();
    viewContext()->perform([weak, store] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // store is a member pointer to either save or deleteStoredProject, and true means success.
        // On failure the alert offers to stay or to close without storing.
        if (((*self->model).*store)()) {
            // The shell may release this controller inside the post: nothing may touch it afterwards.
            self.reset();
            AppNotification::center()->post(AppNotification::Model::didSaveProject);
        } else {
            self->presentFailedSaveAlert();
        }
    });
}

void ProjectController::prepareBackgroundSave() {
    if (auto screen = editor.lock()) {
        screen->endTouches();
    }
    takeCanvasState();
}

void ProjectController::takeCanvasState() {
    if (auto host = canvasHost()) {
        host->finishEndedStrokes();
    }
    // The preview and the updated mark are refreshed only when there are edits and the view
    // context holds unsaved changes.
    if (hasEdits() && viewContext()->hasChanges()) {
        storePreview();
        model->markUpdated();
    }
}

void ProjectController::saveAfterRest() {
    if (restSaveEncoding_) {
        // The save under way stores the edits made meanwhile, or leaves them to the next one. Starting it
        // over would let edits that come faster than an encode hold off every save.
        return;
    }
    prepareBackgroundSave();
    const auto context = viewContext();
    // With nothing to write, the idle timer stops and any save-failure notice shown is hidden.
    if (!context->hasChanges()) {
        idleSave_->cancel();
        hideSaveFailure();
        return;
    }
    // The images are encoded on the workers first, so the canvas keeps drawing; the write follows on
    // this thread unless the editor has moved on meanwhile.
    const auto ticket = ++restSaveTicket_;
    restSaveEncoding_ = true;
    // The flag is reset here so that only edits made during this encode are noticed.
    editedWhileEncoding_ = false;
    std::weak_ptr<ProjectController> weak = weak_from_this();
    context->encodeChangesInBackground([weak, ticket] {
        if (auto self = weak.lock(); self && self->restSaveTicket_ == ticket) {
            // The flag is cleared before finishing so that a later rest save is not refused.
            self->restSaveEncoding_ = false;
            self->finishSaveAfterRest();
        }
    });
}

void ProjectController::finishSaveAfterRest() {
    if (idleSave_->isArmed() && !idleSave_->isOverdue()) {
        // An edit came while encoding: the save follows its own rest, unless its edits have waited too long.
        return;
    }
    if (auto screen = editor.lock(); screen && screen->hasTouchesDown()) {
        // Nothing is stored in the middle of a stroke: another try once the touch has lifted, at once when
        // the edits have waited their longest, else after a rest.
        idleSave_->noteEdit();
        return;
    }
    if (std::exchange(editedWhileEncoding_, false)) {
        // The preview and the date were taken before these edits: the frame that shows them replaces it.
        takeCanvasState();
    }
    const auto context = viewContext();
    if (!context->hasChanges()) {
        idleSave_->cancel();
        hideSaveFailure();
        return;
    }
    // save yields an error on failure. The error line is printed to the console and shown as a
    // notice, which showSaveFailure shows only once per cause.
    if (auto error = context->save()) {
        quorbel::foundation::console::print(ProjectsStore::unresolvedErrorLine(*error));
        showSaveFailure(*error);
        // The edits stay pending: another try after the next rest.
        idleSave_->retryAfterRest();
        return;
    }
    // Strokes handed over just now are stored with the rest.
    idleSave_->cancel();
    hideSaveFailure();
}

void ProjectController::showSaveFailure(const quorbel::store::StoreError& error) {
    auto notice = saveFailureNotice(error);
    if (shownSaveFailure_ == notice) {
        return; // a retry failing for the same cause leaves the notice as it is
    }
    if (auto screen = editor.lock()) {
        screen->showSaveFailureNotice(notice);
        // The notice is remembered only when an editor showed it, so with no editor the next
        // failure tries to show it again.
        shownSaveFailure_ = std::move(notice);
    }
}

void ProjectController::hideSaveFailure() {
    // With no notice remembered, the editor is not called.
    if (!shownSaveFailure_) {
        return;
    }
    shownSaveFailure_.reset();
    if (auto screen = editor.lock()) {
        screen->hideSaveFailureNotice();
    }
}

void ProjectController::presentFailedSaveAlert() {
    auto alert = quorbel::ui::AlertController::make(
        quorbel::foundation::localized("Error"),
        quorbel::foundation::localized(
            "There was an error saving the project. Do you wish to continue closing the editor and lose all "
            "the changes?"),
        quorbel::ui::AlertControllerStyle::alert);
    std::weak_ptr<ProjectController> weak = weak_from_this();
    alert->addAction(
        quorbel::ui::AlertAction::make("Cancel", quorbel::ui::AlertActionStyle::cancel, [weak](auto&) {
            if (auto self = weak.lock()) {
                self->stayAfterFailedSave();
            }
        }));
    alert->addAction(
        quorbel::ui::AlertAction::make("Yes", quorbel::ui::AlertActionStyle::destructive, [](auto&) {
            DispatchQueue::main()->async(
                [] { AppNotification::center()->post(AppNotification::Model::didSaveProject); });
        }));
    if (auto screen = editor.lock()) {
        screen->presentAlert(alert, true);
    }
}

void ProjectController::stayAfterFailedSave() {
    // The next close judges the project again: edits made from now on keep it.
    dropsStoredProject_ = false;
    // Pending edits re-arm the idle save, which willExitEdit cancelled.
    if (hasEdits()) {
        idleSave_->noteEdit();
    }
    // willExitEdit removed the reopen key, so it is written back here while the project stays
    // open.
    writeReopenKey();
    if (auto screen = editor.lock()) {
        screen->returnToEditing();
    }
}

void ProjectController::willExitEdit() {
    // The timer stops so that no rest save starts while the editor is closing.
    idleSave_->cancel();
    // A save after rest still encoding leaves the rest to the closing save.
    ++restSaveTicket_;
    // Clearing the flag means a rest save after a cancelled close is not refused by the abandoned
    // encode.
    restSaveEncoding_ = false;
    const auto& project = model->projectMO;
    if (!hasEdits() && model->isUntouched()) {
        // A project never stored just leaves the context; a stored one goes with the save.
        if (project->isInserted()) {
            viewContext()->deleteObject(project);
        } else {
            dropsStoredProject_ = true;
        }
    }
    // The key is removed whether or not the project is kept. stayAfterFailedSave writes it back.
    UserDefaults::standard()->removeObject(AppShell::opendProjectUUIDKey);
}

void ProjectController::writeReopenKey() {
    auto defaults = UserDefaults::standard();
    if (auto id = model->projectMO->id()) {
        defaults->set(AppShell::opendProjectUUIDKey, id->uuidString());
    } else {
        defaults->removeObject(AppShell::opendProjectUUIDKey);
    }
}

void ProjectController::selectLayer(const std::optional<UUID>& id) {
    // When the model finds no layer for the ID, selectedLayer becomes null, so the controls
    // disable and the tool is removed.
    selectedLayer = model->layer(id);
    if (auto panel = layersPanel()) {
        panel->selectLayer(id);
    }
    // A hidden layer can be selected, but it gets no menu models and no tool.
    if (selectedLayer && selectedLayer->visible()) {
        updateMenuModels();
        setLayerControlsEnabled(true);
    } else {
        setLayerControlsEnabled(false);
    }
    updateEditController();
}

void ProjectController::updateMenuModels() {
    auto menu = menuBar();
    auto current = menu ? menu->currentMenuKind() : std::nullopt;
    // Without a current menu, the menu's model is left untouched.
    if (!current) {
        return;
    }
    std::shared_ptr<MenuViewModel> viewModel;
    // With no selected layer, or when the layer lacks the matching settings, a null model is
    // passed to the menu.
    if (selectedLayer) {
        switch (*current) {
        case MenuBar::Menu::animate:
            if (auto settings = selectedLayer->animateSettings()) {
                viewModel = settings->menuViewModel();
            }
            break;
        case MenuBar::Menu::mix:
            if (auto settings = selectedLayer->mixSettings()) {
                viewModel = settings->menuViewModel();
            }
            break;
        case MenuBar::Menu::adjustment:
            if (auto settings = selectedLayer->adjustmentSettings()) {
                viewModel = settings->menuViewModel();
            }
            break;
        }
    }
    menu->setCurrentMenuModel(viewModel);
    if (viewModel) {
        menu->updateCurrentMenuButtons(viewModel);
    }
}

void ProjectController::updateEditController() {
    auto host = canvasHost();
    if (!host) {
        return;
    }
    auto id = selectedLayerID();
    auto menu = menuBar();
    // Any missing piece removes the tool: a hidden layer, no ID, no layer model on the canvas, or
    // no menu bar.
    if (!selectedLayer || !selectedLayer->visible() || !id || !host->hasLayerModel(*id) || !menu) {
        host->removeEditController();
        return;
    }
    // Animate pairs with displace, mix with mask, and any other menu with adjustment. This reads
    // selectedMenuKind, whereas updateMenuModels reads currentMenuKind.
    switch (menu->selectedMenuKind()) {
    case MenuBar::Menu::animate:
        host->attachEditController(EditControllerKind::displace, selectedLayer);
        break;
    case MenuBar::Menu::mix:
        host->attachEditController(EditControllerKind::mask, selectedLayer);
        break;
    default:
        host->attachEditController(EditControllerKind::adjustment, selectedLayer);
        break;
    }
}

void ProjectController::updateUndoRedoButtons() {
    if (auto screen = editor.lock()) {
        // An enabled button is drawn at alpha 1.0, a disabled one dimmed to 0.3.
        screen->setUndoButtonAlpha(undoManager->canUndo() ? 1.0 : 0.3);
        screen->setRedoButtonAlpha(undoManager->canRedo() ? 1.0 : 0.3);
    }
}

// These lookups return null once the editor is gone.
std::shared_ptr<CanvasHost> ProjectController::canvasHost() const {
    auto screen = editor.lock();
    return screen ? screen->canvasHost() : nullptr;
}

std::shared_ptr<MenuBar> ProjectController::menuBar() const {
    auto screen = editor.lock();
    return screen ? screen->menuBar() : nullptr;
}

std::shared_ptr<LayersPanel> ProjectController::layersPanel() const {
    auto screen = editor.lock();
    return screen ? screen->layersPanel() : nullptr;
}

std::shared_ptr<LayersViewModel::Layer>
ProjectController::layersPanelEntry(const std::optional<UUID>& id) const {
    auto panel = layersPanel();
    auto entries = panel ? panel->layersViewModel() : nullptr;
    // Returns null when there is no panel, no view model or no ID.
    return entries && id ? entries->layer(*id) : nullptr;
}

std::optional<UUID> ProjectController::selectedLayerID() const {
    return selectedLayer ? selectedLayer->id() : std::nullopt;
}

std::shared_ptr<quorbel::store::ManagedObjectContext> ProjectController::viewContext() const {
    return model->persistentContainer->viewContext();
}
