/*
 * Supplies the Adjust menu's rows and the two adjustment notification names to its base class,
 * which drives the menu from this data.
 */
#include "Editor/Menu/AdjustMenuViewController.h"

#include "Model/AppNotification.h"

using ContentMode = quorbel::ui::ContentMode;
using Action = ToolMenuItem::Action;

namespace {
// Built once on first call and returned by reference. Rows must follow the Item enum's order,
// because rawValue indexes by the enum's value: Item::opacity is 2, which gives the row keyed
// "opacity".
const std::vector<ToolMenuItem>& table() {
    static const std::vector<ToolMenuItem> table{
        {"blending", "Blending", "as blending mode", Action::blending, "icon-blending", 0,
         ContentMode::center},
        {"hue", "Hue", "color hue", Action::slider, std::nullopt, 0, ContentMode::center},
        {"opacity", "Opacity", "opacity", Action::slider, std::nullopt, 100, ContentMode::center},
        {"contrast", "Contrast", "color contrast", Action::slider, std::nullopt, 100, ContentMode::center},
        {"brightness", "Brightness", "color brightness", Action::slider, std::nullopt, 100,
         ContentMode::center},
        {"saturation", "Saturation", "color saturation", Action::slider, std::nullopt, 100,
         ContentMode::center},
    };
    return table;
}
} // namespace

std::string AdjustMenuViewController::rawValue(Item item) {
    return table()[static_cast<std::size_t>(item)].key;
}

const std::vector<ToolMenuItem>& AdjustMenuViewController::items() const {
    return table();
}

// These overrides make the base class post the adjustment notifications rather than another
// menu's.
const char* AdjustMenuViewController::valueChangeName() const {
    return AppNotification::UI::adjustmentValueChange;
}

const char* AdjustMenuViewController::valueCommitName() const {
    return AppNotification::UI::adjustmentValueCommit;
}
