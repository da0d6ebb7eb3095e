/*
 * Supplies the Mix menu's fixed item table and the notification names its base class posts with.
 * The table is built once, on first use, and shared. rawValue indexes it by the Item enum's
 * position, so the enum order and the table rows must stay aligned.
 */
#include "Editor/Menu/MixMenuViewController.h"

#include "Model/AppNotification.h"

using ContentMode = quorbel::ui::ContentMode;
using Action = ToolMenuItem::Action;

namespace {
const char* kComment = "property of masking brush";

const std::vector<ToolMenuItem>& table() {
    // Each row gives the key, caption, comment, action, icon, a number that is 100 for the three
    // slider rows and 0 for the others, and the content mode. Fill alone aligns its icon to the
    // right.
    static const std::vector<ToolMenuItem> table{
        {"erase", "Erase", kComment, Action::modeOn, "icon-mask-erase", 0, ContentMode::center},
        {"fill", "Fill", kComment, Action::modeOn, "icon-mask-fill", 0, ContentMode::right},
        {"brushSize", "Brush size", kComment, Action::brushSizeSlider, std::nullopt, 100,
         ContentMode::center},
        {"opacity", "Opacity", kComment, Action::slider, std::nullopt, 100, ContentMode::center},
        {"feather", "Feather", kComment, Action::slider, std::nullopt, 100, ContentMode::center},
        {"clear", "Clear", "clear layer mask", Action::clear, "icon-clear", 0, ContentMode::center},
    };
    return table;
}
} // namespace

std::string MixMenuViewController::rawValue(Item item) {
    // Item::clear yields "clear", which names no option.
    return table()[static_cast<std::size_t>(item)].key;
}

const std::vector<ToolMenuItem>& MixMenuViewController::items() const {
    return table();
}

const char* MixMenuViewController::valueChangeName() const {
    return AppNotification::UI::mixValueChange;
}

const char* MixMenuViewController::valueCommitName() const {
    return AppNotification::UI::mixValueCommit;
}

const char* MixMenuViewController::clearName() const {
    return AppNotification::UI::mixClear;
}
