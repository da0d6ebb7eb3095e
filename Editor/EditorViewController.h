#pragma once

#include "Editor/EditorViewControllerDelegate.h"
#include "Editor/Export/ExportViewControllerDelegate.h"
#include "Editor/Menu/EditorPanelHost.h"
#include "Editor/Menu/MenuViewController.h"
#include "Model/EditorModel.h"
#include "Model/Hosts/EditorScreen.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quorbel::foundation {
struct Notification;
}
namespace quorbel::graphics {
class Image;
}
namespace quorbel::ui {
class ActivityIndicatorView;
class Button;
class Control;
class View;
} // namespace quorbel::ui
namespace quorbel::web {
class WebView;
}

class CanvasViewController;
class LayersMenuViewController;
class SaveFailureNoticeView;

// The screen on which one project is edited: a top bar (close, export, tutorials, undo, redo), the canvas
// host in the middle and the menu bar at the bottom, with the layers panel above the menu bar's layers
// button when the menu bar asks for it, and a banner under the top bar while saving fails. It changes nothing
// in the project: undo, redo, exit and save are notifications on the application's centre for the project
// controller. Screens over it (the export sheet, the tutorials) pause the canvas (host, then engine canvas)
// and resume it when they have gone. Main thread.
class EditorViewController : public quorbel::ui::ViewController,
                             public EditorScreen,
                             public EditorPanelHost,
                             public MenuViewControllerDelegate,
                             public ExportViewControllerDelegate {
public:
    // Used memory from which a memory warning alerts, in MiB.
    static constexpr std::uint64_t kMemoryWarningMiB = 801;
    static constexpr const char* kMemoryWarningUsedMemoryKey = "memoryWarningUsedMemory";

    static std::shared_ptr<EditorViewController> make();
    ~EditorViewController() override;

    // Outlets of the nib "EditorViewController".
    std::weak_ptr<quorbel::ui::View> topContainer;
    std::weak_ptr<quorbel::ui::View> bottomContainer;
    std::weak_ptr<quorbel::ui::View> middleContainer;
    std::weak_ptr<quorbel::ui::Button> undoButton;
    std::weak_ptr<quorbel::ui::Button> redoButton;
    std::weak_ptr<quorbel::ui::ActivityIndicatorView> activityIndicator;

    std::weak_ptr<EditorViewControllerDelegate> delegate;
    std::shared_ptr<CanvasViewController> canvas;
    std::shared_ptr<MenuViewController> menu;
    std::shared_ptr<LayersMenuViewController> layersMenu;
    EditorModel model;
    std::shared_ptr<quorbel::web::WebView> tutorialsWebView;
    // The banner of a failing save after rest, under the top bar: none until first shown, then kept
    // (hidden) for the next one.
    std::shared_ptr<SaveFailureNoticeView> saveFailureNotice;

    // The tutorials sheet, made by the app for the editor (it sets the sheet's web view and delegate); none
    // until the app installs it, and then tutorials pause and resume only.
    using TutorialsFactory = std::function<std::shared_ptr<quorbel::ui::ViewController>(
        const std::shared_ptr<quorbel::web::WebView>& webView,
        const std::shared_ptr<EditorViewController>& editor)>;
    static void setTutorialsFactory(TutorialsFactory factory);
    // The footprint reader of the memory rule (replaceable for tests).
    std::function<std::optional<std::uint64_t>()> usedMemory;

    void setupCanvas(double width, double height) override;
    virtual void close();
    virtual void exportProject();
    virtual void openTutorials();
    virtual void didSaveProject();

    // Actions.
    void onClose(quorbel::ui::Control& sender);
    void onExport(quorbel::ui::Control& sender);
    void onTutorials(quorbel::ui::Control& sender);
    void onUndo(quorbel::ui::Control& sender);
    void onRedo(quorbel::ui::Control& sender);
    // Observers.
    void didSaveProject(const quorbel::foundation::Notification& notification);
    void undoDisabled(const quorbel::foundation::Notification& notification);

    void pause();
    void resume();

    // MenuViewControllerDelegate.
    void showLayersMenu(bool visible, const std::shared_ptr<LayersViewModel>& viewModel) override;
    // ExportViewControllerDelegate.
    std::shared_ptr<CanvasViewController> canvasController() override { return canvas; }
    void exportViewControllerDidClose() override;
    // The tutorials sheet's calls.
    void tutorialsDidClose();
    void tutorialsDidDownloadImage(const std::shared_ptr<const quorbel::graphics::Image>& image);

    // EditorScreen.
    std::shared_ptr<CanvasHost> canvasHost() const override;
    std::shared_ptr<MenuBar> menuBar() const override;
    std::shared_ptr<LayersPanel> layersPanel() const override;
    void setUndoButtonAlpha(double alpha) override;
    void setRedoButtonAlpha(double alpha) override;
    void presentAlert(const std::shared_ptr<quorbel::ui::AlertController>& alert, bool animated) override;
    void returnToEditing() override;
    void showSaveFailureNotice(const std::string& message) override;
    void hideSaveFailureNotice() override;
    bool hasTouchesDown() const override;
    void endTouches() override;
    // EditorPanelHost: the canvas host's view and the view its zoom transforms (none before setupCanvas).
    std::shared_ptr<quorbel::ui::View> canvasHostView() const override;
    std::shared_ptr<quorbel::ui::View> canvasContainer() const override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void didReceiveMemoryWarning() override;

protected:
    EditorViewController();

private:
    std::shared_ptr<quorbel::ui::View> makeTopBar(const quorbel::ui::Rect& bounds);
    // Sizes the save failure banner to its message at the width of the screen.
    void layoutSaveFailureNotice();
    void embed(const std::shared_ptr<quorbel::ui::ViewController>& child,
               const std::shared_ptr<quorbel::ui::View>& into);
    void slideOut();
};
