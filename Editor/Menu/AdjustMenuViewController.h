#pragma once

#include <memory>
#include <string>

#include "Editor/Menu/ToolMenuViewController.h"

// The Adjust menu: the blending picker and the Hue, Opacity, Contrast, Brightness and Saturation sliders;
// posts "AppNotification_UI_adjustmentValueChange" and "...Commit" with its model. It shows no brush
// preview (the menu bar gives it no delegate).
class AdjustMenuViewController : public ToolMenuViewController {
public:
    // The option keys of the menu's buttons, in row order.
    enum class Item { blending, hue, opacity, contrast, brightness, saturation };
    static std::string rawValue(Item item);

    static std::shared_ptr<AdjustMenuViewController> make() {
        return std::shared_ptr<AdjustMenuViewController>(new AdjustMenuViewController());
    }

    const std::vector<ToolMenuItem>& items() const override;

protected:
    AdjustMenuViewController() = default;
    const char* valueChangeName() const override;
    const char* valueCommitName() const override;
};
