#pragma once

#include <memory>

#include "platform/ui/View.h"

// What the menus and the layers strip need of the editor screen that hosts them. The editor screen adopts
// it; a parent controller that does not is "not an editor", and the rules that depend on the editor then do
// nothing (no brush preview placement, no strip height).
class EditorPanelHost {
public:
    virtual ~EditorPanelHost() = default;
    // The canvas host's view, or nullptr while the editor has no canvas host.
    virtual std::shared_ptr<quorbel::ui::View> canvasHostView() const = 0;
    // The view whose transform carries the canvas zoom, or nullptr while there is no canvas.
    virtual std::shared_ptr<quorbel::ui::View> canvasContainer() const = 0;
};
