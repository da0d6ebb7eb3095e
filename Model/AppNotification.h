#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <memory>

// The application's own notification names and the one centre they travel on. Every name is
// "AppNotification_" + group + "_" + event; the payload is the notification's object (never user info).
// Posters and observers agree only through these texts. The platform's default centre carries none of them.
//
// Payload types (std::any): an integer is `int`, a Bool `bool`, an identifier `quorbel::foundation::UUID`,
// a transform `quorbel::graphics::AffineTransform`, an image `std::shared_ptr<const
// quorbel::graphics::Image>`, a menu's options `std::shared_ptr<MenuViewModel>`, a panel entry
// `std::shared_ptr<LayersViewModel::Layer>`, a stroke's result `StrokeImage`. An object of any other type
// counts as absent.
//
// Delivery is synchronous: an observer runs on the posting thread, inside the post. Observers may post,
// remove themselves and be destroyed during delivery (see NotificationCenter). All posts happen on the
// main thread.
class AppNotification {
public:
    AppNotification() = delete;

    // The application's centre: a plain centre made on first use and kept for the life of the process.
    static std::shared_ptr<quorbel::foundation::NotificationCenter> center();

    // Posted by the bottom menu bar, its menus, the layers panel and the editor's undo and redo buttons.
    struct UI {
        static constexpr const char* prefix = "AppNotification_UI_";
        // Object: int segment (0 Animate, 1 Mix, 2 Adjust).
        static constexpr const char* mainMenuSegment = "AppNotification_UI_mainMenuSegment";
        // Object: bool, true while playing.
        static constexpr const char* mainMenuPlayPause = "AppNotification_UI_mainMenuPlayPause";
        // Object: the menu's MenuViewModel.
        static constexpr const char* animateValueChange = "AppNotification_UI_animateValueChange";
        static constexpr const char* animateValueCommit = "AppNotification_UI_animateValueCommit";
        static constexpr const char* mixValueChange = "AppNotification_UI_mixValueChange";
        static constexpr const char* mixValueCommit = "AppNotification_UI_mixValueCommit";
        // No object.
        static constexpr const char* mixClear = "AppNotification_UI_mixClear";
        // Object: the Adjust menu's MenuViewModel.
        static constexpr const char* adjustmentValueChange = "AppNotification_UI_adjustmentValueChange";
        static constexpr const char* adjustmentValueCommit = "AppNotification_UI_adjustmentValueCommit";
        // No object.
        static constexpr const char* mainMenuLayers = "AppNotification_UI_mainMenuLayers";
        // Object: the image of the new layer.
        static constexpr const char* menuLayersAdd = "AppNotification_UI_menuLayersAdd";
        // Object: the layer's UUID.
        static constexpr const char* menuLayerSelect = "AppNotification_UI_menuLayerSelect";
        // No object.
        static constexpr const char* menuLayerDelete = "AppNotification_UI_menuLayerDelete";
        // Object: the dragged panel entry, carrying its new order.
        static constexpr const char* menuLayersOrder = "AppNotification_UI_menuLayersOrder";
        // Object: bool (true shows; true locks).
        static constexpr const char* menuLayerVisibility = "AppNotification_UI_menuLayerVisibility";
        static constexpr const char* menuLayerLock = "AppNotification_UI_menuLayerLock";
        // No object.
        static constexpr const char* menuLayerDuplicate = "AppNotification_UI_menuLayerDuplicate";
        static constexpr const char* editorUndo = "AppNotification_UI_editorUndo";
        static constexpr const char* editorRedo = "AppNotification_UI_editorRedo";
    };

    // Posted by the editor's close (willExit, saveProject) and by the project controller.
    struct Model {
        static constexpr const char* prefix = "AppNotification_Model_";
        static constexpr const char* saveProject = "AppNotification_Model_saveProject";
        static constexpr const char* willExit = "AppNotification_Model_willExit";
        static constexpr const char* didSaveProject = "AppNotification_Model_didSaveProject";
        static constexpr const char* undoDisabled = "AppNotification_Model_undoDisabled";
    };

    // Posted by the canvas host.
    struct Canvas {
        static constexpr const char* prefix = "AppNotification_Canvas_";
        // Object: the UUID of the layer under the tap, or none.
        static constexpr const char* selectLayer = "AppNotification_Canvas_selectLayer";
        // Object: the layer's new transform.
        static constexpr const char* endTransformation = "AppNotification_Canvas_endTransformation";
        // Object: the StrokeImage of the painted layer (its image none when the read-back failed).
        static constexpr const char* endDrawingDisplace = "AppNotification_Canvas_endDrawingDisplace";
        static constexpr const char* endDrawingMask = "AppNotification_Canvas_endDrawingMask";
    };
};
