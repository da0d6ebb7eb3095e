#pragma once

#include <memory>
#include <string>

#include "Editor/Menu/ToolMenuViewController.h"

// The Mix menu: the mask brush's modes (Erase, Fill), its Brush size, Opacity and Feather sliders and Clear;
// posts "AppNotification_UI_mixValueChange", "...Commit" with its model and "AppNotification_UI_mixClear".
class MixMenuViewController : public ToolMenuViewController {
public:
    // The option keys of the menu's buttons, in row order ("clear" names no option).
    enum class Item { erase, fill, brushSize, opacity, feather, clear };
    static std::string rawValue(Item item);

    static std::shared_ptr<MixMenuViewController> make() {
        return std::shared_ptr<MixMenuViewController>(new MixMenuViewController());
    }

    const std::vector<ToolMenuItem>& items() const override;

protected:
    MixMenuViewController() = default;
    const char* valueChangeName() const override;
    const char* valueCommitName() const override;
    const char* clearName() const override;
};
