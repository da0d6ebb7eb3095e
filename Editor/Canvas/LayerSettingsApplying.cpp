/*
 * Copies a layer's stored settings onto the edit tool of the matching kind, and for the Animate
 * and Adjust settings onto the tool's layer node as well. Each overload returns at once on absent
 * settings, and node writes are skipped once the tool's weakly held target is gone.
 */
#include "Editor/Canvas/LayerSettingsApplying.h"

#include "Editor/Canvas/AdjustmentsEditController.h"
#include "Editor/Canvas/DisplaceEditController.h"
#include "Editor/Canvas/MaskEditController.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "Model/ManagedObjects.h"
#include "Model/MenuViewModel.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRBlendingMode.h"

void applySettings(const MixSettingsМО* settings, MaskEditController& tool) {
    if (!settings) {
        return;
    }
    const auto mode = settings->fill() ? MaskEditController::Mode::fill : MaskEditController::Mode::erase;
    // Compared before the new mode is stored, so the flag records whether these settings switched
    // the brush.
    tool.isModeChanged = mode != tool.mode;
    tool.mode = mode;
    tool.feather = settings->feather();
    tool.opacity = settings->opacity();
    tool.size = settings->brushSize();
}

void applySettings(const AnimateSettingsМО* settings, DisplaceEditController& tool) {
    if (!settings) {
        return;
    }
    const auto mode =
        settings->animate() ? DisplaceEditController::Mode::draw : DisplaceEditController::Mode::erase;
    tool.isModeChanged = mode != tool.mode;
    tool.mode = mode;
    tool.size = settings->brushSize();
    // Stored feather 0...1 becomes 0.1...1: 0 gives 0.1, 0.5 gives 0.55, and 1 gives 1.
    const float feather = settings->feather() * 0.9f;
    tool.feather = feather + 0.1f;
    tool.animationSpeed = settings->speed();
    if (auto node = tool.target()) {
        node->animationSpeed = settings->speed();
    }
    tool.opacity = settings->strength();
}

void applySettings(const AdjustmentSettingsМО* settings, AdjustmentsEditController& tool) {
    if (!settings) {
        return;
    }
    // Without a filter on the tool, only the node's opacity and blending are written.
    if (tool.adjustmentFilter) {
        tool.adjustmentFilter->setHue(settings->hue());
        tool.adjustmentFilter->setSaturation(settings->saturation());
        tool.adjustmentFilter->setContrast(settings->contrast());
        tool.adjustmentFilter->setBrightness(settings->brightness());
    }
    if (auto node = tool.target()) {
        node->setAlpha(settings->opacity());
        // An index with no blending mode falls back to raw 0, and a raw value with no mode falls
        // back to normal.
        const int mode = blendingModeForIndex(settings->blending()).value_or(0);
        node->setBlendingMode(KRBlendingModeFromRaw(mode).value_or(KRBlendingMode::normal));
    }
}
