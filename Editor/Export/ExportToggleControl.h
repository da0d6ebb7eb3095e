#pragma once

#include "platform/ui/controls/Control.h"

// What the export sheet's tabs and chips share: selection applies the active look at once, a press on an
// unselected control animates to it over 0.2 s and back, and a control that is not allowed keeps its colours.
class ExportToggleControl : public quorbel::ui::Control {
public:
    bool isAllowed = true;

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    // Applies the active or inactive look (ExportButtonLook).
    virtual void updateColors(bool active) = 0;

protected:
    using Control::Control;
};
