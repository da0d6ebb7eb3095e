/*
 * Connects the Adjust menu's sliders to one layer. make refuses a null target. The constructor
 * takes the node's colour-adjustment filter before attaching the node. apply pushes each option's
 * normalValue into either the filter or the node.
 */
#include "Editor/Canvas/AdjustmentsEditController.h"

#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Model/MenuViewModel.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRBlendingMode.h"

std::shared_ptr<AdjustmentsEditController>
AdjustmentsEditController::make(const std::shared_ptr<RenderDisplaceImage>& target) {
    if (!target) {
        return nullptr;
    }
    return std::shared_ptr<AdjustmentsEditController>(new AdjustmentsEditController(target));
}

AdjustmentsEditController::AdjustmentsEditController(const std::shared_ptr<RenderDisplaceImage>& target)
    : adjustmentFilter(target->colorAdjustmentsFilter()) {
    setTarget(target);
}

void AdjustmentsEditController::apply(const MenuViewModel* viewModel) {
    if (!viewModel) {
        return;
    }
    // One lookup rule covers all six keys: the setter runs only when the key resolves to an
    // option.
    const auto write = [&](const char* key, auto setter) {
        if (auto option = viewModel->option(key)) {
            setter(option->normalValue());
        }
    };
    // Without a filter the four colour keys are skipped, but opacity and blending still reach the
    // node.
    if (adjustmentFilter) {
        write("hue", [&](float v) { adjustmentFilter->setHue(v); });
        write("saturation", [&](float v) { adjustmentFilter->setSaturation(v); });
        write("contrast", [&](float v) { adjustmentFilter->setContrast(v); });
        write("brightness", [&](float v) { adjustmentFilter->setBrightness(v); });
    }
    auto node = target();
    if (!node) {
        return;
    }
    write("opacity", [&](float v) { node->setAlpha(v); });
    const auto blending = viewModel->option("blending");
    // There are two fallbacks here. An index with no blending mode becomes raw 0, and a raw value
    // that KRBlendingModeFromRaw rejects becomes normal.
    const int mode = blendingModeForIndex(blending ? blending->index() : 0).value_or(0);
    node->setBlendingMode(KRBlendingModeFromRaw(mode).value_or(KRBlendingMode::normal));
}
