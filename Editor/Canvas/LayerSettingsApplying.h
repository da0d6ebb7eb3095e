#pragma once

// A layer's stored settings written into the edit tool of the matching kind (and, for the Animate and
// Adjust settings, into the tool's layer node). Absent settings change nothing. Main thread.

class AdjustmentSettingsМО;
class AdjustmentsEditController;
class AnimateSettingsМО;
class DisplaceEditController;
class MaskEditController;
class MixSettingsМО;

// Mode fill or erase (marking whether it changed), feather, opacity and size.
void applySettings(const MixSettingsМО* settings, MaskEditController& tool);
// Mode draw or erase (marking whether it changed), size, feather × 0.9 + 0.1, the speed into the tool and its
// node, and the strength as opacity.
void applySettings(const AnimateSettingsМО* settings, DisplaceEditController& tool);
// The colour adjustments into the tool's filter, the opacity and blending into its node.
void applySettings(const AdjustmentSettingsМО* settings, AdjustmentsEditController& tool);
