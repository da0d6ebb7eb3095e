#pragma once

#include "Model/IdleSave.h"
#include "Model/ImageCache.h"
#include "Model/LayersViewModel.h"
#include "Model/ManagedObjects.h"
#include "Model/ProjectModel.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UndoManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorbel::store {
struct StoreError;
}

class CanvasHost;
class EditorScreen;
class LayersPanel;
class MenuBar;

// The one object that changes the open project. The shell makes it once the editor screen has loaded,
// and keeps it until the editor has closed. It hears every application notification, turns edits into
// commands that land in the view context and register their undo, and keeps the canvas host, the menu
// bar and the layers panel in step with the project and the selected layer.
//
// Main thread only. It is held by a shared_ptr: observers, queued tasks and undo actions hold it weakly,
// so it may be released inside its own save (the shell drops it while "didSaveProject" is delivered).
class ProjectController : public std::enable_shared_from_this<ProjectController> {
public:
    // Observers, canvas set-up, scheduled loading, undo availability and the reopen key. The editor's view
    // has loaded (its menu bar exists) and the editor outlives the controller.
    static std::shared_ptr<ProjectController> make(std::shared_ptr<ProjectModel> model,
                                                   const std::shared_ptr<EditorScreen>& editor);
    // The same with a given undo image cache (tests choose whether it is enabled).
    static std::shared_ptr<ProjectController> make(std::shared_ptr<ProjectModel> model,
                                                   const std::shared_ptr<EditorScreen>& editor,
                                                   std::shared_ptr<ImageCache> imageCache);
    // Removes itself from the application's centre and the default centre.
    virtual ~ProjectController();
    ProjectController(const ProjectController&) = delete;
    ProjectController& operator=(const ProjectController&) = delete;

    std::shared_ptr<ProjectModel> model;
    std::shared_ptr<LayerМО> selectedLayer;
    std::weak_ptr<EditorScreen> editor;
    std::shared_ptr<quorbel::foundation::UndoManager> undoManager;
    std::shared_ptr<ImageCache> imageCache;
    // False when the image cache is disabled: commands then register no undo steps.
    bool isUndoEnabled = true;
    // Set by every edit (each command that changed the project, each Mix or Animate value written). Closing
    // keeps or saves the project when there is something to undo or anything was edited, so edits made
    // while undo is disabled, and value-only edits, are never dropped.
    bool edited = false;

    virtual void registerObservers();
    virtual void setupCanvasSize();
    // Schedules one main-queue task per layer (bottom first) that puts it on the canvas, then
    // didLoadLayers; returns at once.
    virtual void loadLayers();
    virtual void didLoadLayers();
    // The save on close: the preview, then saving (as a task of its own) or "didSaveProject" at once.
    virtual void save();
    // The exit step on close: a project that was never edited is deleted (also when the background save
    // stored it in an earlier session; its rows then go with the save, and a failed save leaves the open
    // project as it was); the reopen key goes.
    virtual void willExitEdit();
    // Before the app saves the view context on entering the background: a stroke still under the pointer
    // ends, every ended stroke reaches the project, and edits not yet stored take the preview and the
    // last-update date with them.
    void prepareBackgroundSave();
    // The background save made while the editor stays open, once it has rested after an edit (IdleSave).
    // Nothing while an earlier one is still encoding its images: that one stores what it finds when done.
    void saveAfterRest();
    // Whether a save after rest is encoding its images now.
    bool isEncodingSaveAfterRest() const { return restSaveEncoding_; }
    // Its second half, on the main thread once the changed images are encoded.
    void finishSaveAfterRest();
    void saveProject() { save(); }

    // Selects the layer with this id (none clears the selection) and refreshes the panel, the menus, the
    // layer controls and the edit tool.
    void selectLayer(const std::optional<quorbel::foundation::UUID>& id);
    void updateUndoRedoButtons();
    void updateMenuModels();
    void updateEditController();
    void setLayerControlsEnabled(bool enabled);

    // One undo step whose handler receives this controller and runs the inverse command, then the undo and
    // redo buttons refreshed. Nothing while undo is disabled. The handler must not own the controller.
    template <class Handler> void registerUndoStep(Handler&& handler) {
        if (!isUndoEnabled) {
            return;
        }
        undoManager->registerUndo(shared_from_this(), std::forward<Handler>(handler));
        updateUndoRedoButtons();
    }

    // Whether closing has anything to keep.
    bool hasEdits() const;
    // Also arms the save after a rest.
    void markEdited();

    // The editor's parts, each none when absent (the panel until first shown).
    std::shared_ptr<CanvasHost> canvasHost() const;
    std::shared_ptr<MenuBar> menuBar() const;
    std::shared_ptr<LayersPanel> layersPanel() const;
    // The layers panel's entry of the layer with this id; none without a panel or such an entry.
    std::shared_ptr<LayersViewModel::Layer>
    layersPanelEntry(const std::optional<quorbel::foundation::UUID>& id) const;
    // The selected layer's id; none without a selection.
    std::optional<quorbel::foundation::UUID> selectedLayerID() const;

    // Notification handlers.
    void onMainMenu(const quorbel::foundation::Notification& notification);
    void onMainMenuPlayPause(const quorbel::foundation::Notification& notification);
    void onAnimateValue(const quorbel::foundation::Notification& notification);
    void onMixValue(const quorbel::foundation::Notification& notification);
    void onMixClear(const quorbel::foundation::Notification& notification);
    void onAdjustmentValue(const quorbel::foundation::Notification& notification);
    void onLayerMenu(const quorbel::foundation::Notification& notification);
    void onLayerMenuAdd(const quorbel::foundation::Notification& notification);
    void onLayerMenuSelect(const quorbel::foundation::Notification& notification);
    void onLayerMenuDelete(const quorbel::foundation::Notification& notification);
    void onLayerMenuOrder(const quorbel::foundation::Notification& notification);
    void onLayerMenuVisibility(const quorbel::foundation::Notification& notification);
    void onLayerMenuDuplicate(const quorbel::foundation::Notification& notification);
    void onLayerMenuLock(const quorbel::foundation::Notification& notification);
    void onCanvasSelect(const quorbel::foundation::Notification& notification);
    void onCanvasEndTransformation(const quorbel::foundation::Notification& notification);
    void onCanvasDrawDisplace(const quorbel::foundation::Notification& notification);
    void onCanvasDrawMask(const quorbel::foundation::Notification& notification);
    void onEditorUndo();
    void onEditorRedo();
    void onDidUndo();
    void onDidRedo();

protected:
    ProjectController(std::shared_ptr<ProjectModel> model, const std::shared_ptr<EditorScreen>& editor,
                      std::shared_ptr<ImageCache> imageCache);
    // The construction steps that need the controller's shared_ptr.
    void start();

private:
    void writeReopenKey();
    // Every ended stroke handed to the project, then, when there is something to store, the canvas's
    // frame as the preview and the last-update date.
    void takeCanvasState();
    // The canvas's last frame as the project's preview; the preview stays without one.
    void storePreview();
    // Runs `store` on the model in the context's turn, then tells the shell the project is saved, or shows
    // the failed-save alert.
    void storeThenReport(bool (ProjectModel::*store)());
    void presentFailedSaveAlert();
    // The editor's notice of a failing save after rest: shown by the first failure of a run, its text
    // replaced when a later failure has another cause, taken away once nothing is left unstored.
    void showSaveFailure(const quorbel::store::StoreError& error);
    void hideSaveFailure();
    void stayAfterFailedSave();
    std::shared_ptr<quorbel::store::ManagedObjectContext> viewContext() const;

    std::unique_ptr<IdleSave> idleSave_;
    // Numbers each save after rest; the exit step makes the write of one still encoding lapse.
    std::uint64_t restSaveTicket_ = 0;
    // A save after rest is encoding its images; the idle save's calls meanwhile start no other.
    bool restSaveEncoding_ = false;
    // An edit came while that save was encoding: it is stored by it, with a preview taken anew.
    bool editedWhileEncoding_ = false;
    // Set by the exit step for a stored project that was never edited: the save deletes its rows.
    bool dropsStoredProject_ = false;
    // The notice's text while it shows.
    std::optional<std::string> shownSaveFailure_;
};
