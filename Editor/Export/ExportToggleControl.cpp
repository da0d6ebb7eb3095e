/*
 * Implements the shared press and selection colouring; a control whose isAllowed is false never
 * changes colour here.
 */
#include "Editor/Export/ExportToggleControl.h"

#include "Editor/Export/ExportButtonLook.h"

void ExportToggleControl::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    // A selected control already shows the active look, so a press only animates controls that are
    // unselected and allowed.
    if (isSelected() || !isAllowed)
        return;
    quorbel::ui::View::animate(ExportButtonLook::kHighlightDuration,
                               [this, highlighted] { updateColors(highlighted); });
}

void ExportToggleControl::setSelected(bool selected) {
    Control::setSelected(selected);
    if (isAllowed)
        updateColors(selected);
}
