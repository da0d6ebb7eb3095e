#pragma once

#include "Editor/Canvas/LayerEditController.h"

#include <memory>

class ColorAdjustmentsFilter;
class MenuViewModel;

// The Adjust menu's tool: paints nothing, holds the layer's colour-adjustment filter (shared with the
// node's filter chain) so the menu's values show on the canvas at once. With it attached, gestures move
// the layer node itself.
class AdjustmentsEditController : public LayerEditController {
public:
    // Finds the node's colour-adjustment filter or adds one: a layer never gets a second. Nil without a
    // target.
    static std::shared_ptr<AdjustmentsEditController>
    make(const std::shared_ptr<RenderDisplaceImage>& target);

    std::shared_ptr<ColorAdjustmentsFilter> adjustmentFilter;

    // Hue, saturation, contrast and brightness into the filter, opacity and blending into the node, all as
    // slider positions. Nothing without a view model; an option it lacks is left as it is, and a missing
    // "blending" counts as index 0.
    void apply(const MenuViewModel* viewModel);

protected:
    explicit AdjustmentsEditController(const std::shared_ptr<RenderDisplaceImage>& target);
};
