#pragma once

#include "Editor/Export/ExportToggleControl.h"

#include <memory>

namespace quorbel::ui {
class Label;
}

// A duration chip of the export sheet ("5 sec", ...): a title on a tile with the same two looks as the
// format tabs (ExportViewButton), label and background only.
class ExportViewLabelButton : public ExportToggleControl {
public:
    // The nib "ExportViewLabelButton".
    static std::shared_ptr<ExportViewLabelButton> loadFromNib();

    std::weak_ptr<quorbel::ui::Label> labelView;

    void updateColors(bool active) override;

    explicit ExportViewLabelButton(quorbel::ui::Rect frame = {});
};
