#pragma once

#include "platform/ui/controls/Control.h"

#include <memory>

namespace quorbel::ui {
class Label;
}

// A duration chip of the export sheet ("5 sec", ...): a title on a tile with the same two looks as the
// format tabs (ExportViewButton), label and background only.
class ExportViewLabelButton : public quorbel::ui::Control {
public:
    // The nib "ExportViewLabelButton".
    static std::shared_ptr<ExportViewLabelButton> loadFromNib();

    std::weak_ptr<quorbel::ui::Label> labelView;
    bool isAllowed = true;

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void updateColors(bool active);

    explicit ExportViewLabelButton(quorbel::ui::Rect frame = {});
};
