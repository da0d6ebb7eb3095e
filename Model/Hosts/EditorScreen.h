#pragma once

#include <memory>
#include <string>

class CanvasHost;
class LayersPanel;
class MenuBar;

namespace quorbel::ui {
class AlertController;
}

// What the project controller and its commands need of the editor screen (EditorViewController). The
// screen outlives the controller. Main thread only.
class EditorScreen {
public:
    virtual ~EditorScreen() = default;

    // Makes and embeds the canvas host for a canvas of this many pixels.
    virtual void setupCanvas(double width, double height) = 0;
    // The canvas host (`canvas`): none before setupCanvas.
    virtual std::shared_ptr<CanvasHost> canvasHost() const = 0;
    // The bottom menu bar (`menu`): made when the screen's view loads.
    virtual std::shared_ptr<MenuBar> menuBar() const = 0;
    // The layers panel (`layersMenu`): none until first shown, then kept while hidden.
    virtual std::shared_ptr<LayersPanel> layersPanel() const = 0;

    // The alphas of `undoButton` and `redoButton` (1.0 when there is a step to take, else 0.3).
    virtual void setUndoButtonAlpha(double alpha) = 0;
    virtual void setRedoButtonAlpha(double alpha) = 0;

    // Presents an alert of the controller's over the editor.
    virtual void presentAlert(const std::shared_ptr<quorbel::ui::AlertController>& alert, bool animated) = 0;
    // Undoes the closing state after the user chose to stay when the save on close failed: the canvas
    // animates and draws again, the activity indicator stops, the screen takes touches again.
    virtual void returnToEditing() = 0;

    // Shows, over the canvas, that the changes are not stored yet and why (`message`). It takes no touches:
    // editing goes on under it. Showing it again replaces the message.
    virtual void showSaveFailureNotice(const std::string& message) = 0;
    // Takes that notice away; nothing when none shows.
    virtual void hideSaveFailureNotice() = 0;

    // Whether a finger or the pointer is down on the screen now.
    virtual bool hasTouchesDown() const { return false; }
    // Ends every touch still down as a lifted one would end it: a stroke under it ends and is handed over.
    virtual void endTouches() {}
};
