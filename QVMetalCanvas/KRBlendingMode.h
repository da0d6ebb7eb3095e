#pragma once

#include <cstdint>
#include <optional>

// Blending modes of a quad; the raw values are what the shaders and the layer settings use.
enum class KRBlendingMode : int16_t {
    normal = 0,
    soflight = 1,
    overlay = 2,
    screen = 3,
    lighten = 4,
    linearBurn = 5,
    colorBurn = 6,
    multiply = 7,
    darken = 8,
    colorDodge = 9,
    vividLight = 10,
    pinLight = 11,
    hardMix = 12,
};

inline std::optional<KRBlendingMode> KRBlendingModeFromRaw(int rawValue) {
    if (rawValue < 0 || rawValue > 12) {
        return std::nullopt;
    }
    return static_cast<KRBlendingMode>(rawValue);
}

inline int16_t rawValue(KRBlendingMode mode) {
    return static_cast<int16_t>(mode);
}
