#pragma once

#include "Editor/Export/ExportToggleControl.h"

#include <memory>

namespace quorbel::ui {
class ImageView;
class Label;
} // namespace quorbel::ui

// A format tab of the export sheet: an icon and a title on a rounded tile. Selected (or pressed while
// unselected) it shows the active look, white on black; otherwise black on light grey. A tab that is not
// allowed keeps whatever colours it has; the sheet dims it and explains on tap.
class ExportViewButton : public ExportToggleControl {
public:
    // The nib "ExportViewButton": the tile with its icon above its title.
    static std::shared_ptr<ExportViewButton> loadFromNib();

    std::weak_ptr<quorbel::ui::ImageView> iconView;
    std::weak_ptr<quorbel::ui::Label> labelView;

    void updateColors(bool active) override;

    explicit ExportViewButton(quorbel::ui::Rect frame = {});
};
