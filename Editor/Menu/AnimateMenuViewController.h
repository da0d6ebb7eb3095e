#pragma once

#include <memory>
#include <string>

#include "Editor/Menu/ToolMenuViewController.h"

// The Animate menu: the displacement brush's modes (Animate, Stop) and its Brush size, Strength, Feather
// and Speed sliders; posts "AppNotification_UI_animateValueChange" and "...Commit" with its model.
class AnimateMenuViewController : public ToolMenuViewController {
public:
    // The option keys of the menu's buttons, in row order.
    enum class Item { animate, stop, brushSize, strength, feather, speed };
    static std::string rawValue(Item item);

    static std::shared_ptr<AnimateMenuViewController> make() {
        return std::shared_ptr<AnimateMenuViewController>(new AnimateMenuViewController());
    }

    const std::vector<ToolMenuItem>& items() const override;

protected:
    AnimateMenuViewController() = default;
    const char* valueChangeName() const override;
    const char* valueCommitName() const override;
};
