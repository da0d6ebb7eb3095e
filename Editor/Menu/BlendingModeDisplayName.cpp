/*
 * Maps each blending mode to the fixed English name the Adjust menu shows, with a case for every
 * enumerator in the switch.
 */
#include "Editor/Menu/BlendingModeDisplayName.h"

std::string blendingModeDisplayName(KRBlendingMode mode) {
    switch (mode) {
    case KRBlendingMode::normal:
        return "None";
    case KRBlendingMode::soflight:
        return "Soft Light";
    case KRBlendingMode::overlay:
        return "Overlay";
    case KRBlendingMode::screen:
        return "Screen";
    case KRBlendingMode::lighten:
        return "Lighten";
    case KRBlendingMode::linearBurn:
        return "Linear Burn";
    case KRBlendingMode::colorBurn:
        return "Color Burn";
    case KRBlendingMode::multiply:
        return "Multiply";
    case KRBlendingMode::darken:
        return "Darken";
    case KRBlendingMode::colorDodge:
        return "Color Dodge";
    case KRBlendingMode::vividLight:
        return "Vivid Light";
    case KRBlendingMode::pinLight:
    // These two modes share the empty name that the fallback after the switch also returns.
    case KRBlendingMode::hardMix:
        return "";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an
    // out-of-range integer.
    return "";
}
