/*
 * Builds the format tab in code and recolours it: the tile is created with the inactive look, and
 * updateColors later swaps icon tint, title colour and background together.
 */
#include "Editor/Export/ExportViewButton.h"

#include "Editor/Export/ExportButtonLook.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

ExportViewButton::ExportViewButton(Rect frame) : ExportToggleControl(frame) {}

std::shared_ptr<ExportViewButton> ExportViewButton::loadFromNib() {
    // 150 × 64 is only the starting size; makeTabs pins the tile to its holder's edges with
    // constraints, and the icon and label stretch with it through their flexible widths.
    auto button = std::make_shared<ExportViewButton>(Rect{0, 0, 150, 64});
    button->setBackgroundColor(ExportButtonLook::inactive().background);
    auto icon = std::make_shared<ImageView>(Rect{0, 10, 150, 24});
    icon->setContentMode(ContentMode::center);
    icon->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    icon->setRendersAsTemplate(true); // the icon is drawn in the look's colour
    icon->setTintColor(ExportButtonLook::inactive().foreground);
    icon->setUserInteractionEnabled(false);
    auto label = std::make_shared<Label>(Rect{0, 38, 150, 18});
    label->setFont(Font::boldSystemFont(13));
    label->setTextAlignment(TextAlignment::center);
    label->setTextColor(ExportButtonLook::inactive().foreground);
    label->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    label->setUserInteractionEnabled(false);
    button->addSubview(icon);
    button->addSubview(label);
    button->iconView = icon;
    button->labelView = label;
    return button;
}

// Both subviews are held weakly, so a missing icon or label is skipped and the background still
// changes.
void ExportViewButton::updateColors(bool active) {
    const auto look = ExportButtonLook::of(active);
    if (auto icon = iconView.lock())
        icon->setTintColor(look.foreground);
    if (auto label = labelView.lock())
        label->setTextColor(look.foreground);
    setBackgroundColor(look.background);
}
