/*
 * Supplies the Animate menu's rows from one static table. rawValue looks an Item up by its enum
 * position, items hands the whole table to the ToolMenuViewController base, and the two name hooks
 * choose which notifications the base posts. The table's row order must match the Item enum,
 * because rawValue indexes the table by the enum's underlying value.
 */
#include "Editor/Menu/AnimateMenuViewController.h"

#include "Model/AppNotification.h"

using ContentMode = quorbel::ui::ContentMode;
using Action = ToolMenuItem::Action;

namespace {
const char* kComment = "property for animation brush";

// Built once on first call as a function-local static and shared by rawValue and items. For
// example, Item::feather is 4, so rawValue returns "feather".
const std::vector<ToolMenuItem>& table() {
    static const std::vector<ToolMenuItem> table{
        {"animate", "Animate", kComment, Action::modeOn, "icon-animate", 0, ContentMode::left},
        {"stop", "Stop", kComment, Action::modeOn, "icon-animation-stop", 0, ContentMode::right},
        {"brushSize", "Brush size", kComment, Action::brushSizeSlider, std::nullopt, 100,
         ContentMode::center},
        {"strength", "Strength", kComment, Action::slider, std::nullopt, 100, ContentMode::center},
        {"feather", "Feather", kComment, Action::slider, std::nullopt, 100, ContentMode::center},
        {"speed", "Speed", kComment, Action::slider, std::nullopt, 100, ContentMode::center},
    };
    return table;
}
} // namespace

std::string AnimateMenuViewController::rawValue(Item item) {
    return table()[static_cast<std::size_t>(item)].key;
}

const std::vector<ToolMenuItem>& AnimateMenuViewController::items() const {
    return table();
}

const char* AnimateMenuViewController::valueChangeName() const {
    return AppNotification::UI::animateValueChange;
}

const char* AnimateMenuViewController::valueCommitName() const {
    return AppNotification::UI::animateValueCommit;
}
