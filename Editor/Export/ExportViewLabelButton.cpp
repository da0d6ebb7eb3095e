/*
 * Builds a duration chip in code as an 80 × 40 tile with a centred bold 14-point label that
 * stretches with the tile and passes touches through to it. The chip starts in the inactive look.
 * updateColors switches the label colour and the background together between ExportButtonLook's
 * two looks.
 */
#include "Editor/Export/ExportViewLabelButton.h"

#include "Editor/Export/ExportButtonLook.h"
#include "platform/ui/Label.h"
#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

ExportViewLabelButton::ExportViewLabelButton(Rect frame) : ExportToggleControl(frame) {}

std::shared_ptr<ExportViewLabelButton> ExportViewLabelButton::loadFromNib() {
    auto button = std::make_shared<ExportViewLabelButton>(Rect{0, 0, 80, 40});
    button->setBackgroundColor(ExportButtonLook::inactive().background);
    auto label = std::make_shared<Label>(Rect{0, 0, 80, 40});
    label->setFont(Font::boldSystemFont(14));
    label->setTextAlignment(TextAlignment::center);
    label->setTextColor(ExportButtonLook::inactive().foreground);
    label->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    label->setUserInteractionEnabled(false);
    button->addSubview(label);
    button->labelView = label;
    return button;
}

void ExportViewLabelButton::updateColors(bool active) {
    const auto look = ExportButtonLook::of(active);
    if (auto label = labelView.lock())
        label->setTextColor(look.foreground);
    setBackgroundColor(look.background);
}
