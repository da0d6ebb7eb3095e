#pragma once

// CPU reference of the quad fragment functions' blending: the separable blend formula B(backdrop, source)
// per mode, then source-over compositing with premultiplied colours, as the GPU pipeline does it.

#include <algorithm>
#include <array>
#include <cmath>

namespace blendref {

using Rgba = std::array<float, 4>;

inline float colorDodge(float b, float s) {
    if (b <= 0.0f) {
        return 0.0f;
    }
    if (s >= 1.0f) {
        return 1.0f;
    }
    return std::min(1.0f, b / (1.0f - s));
}

inline float colorBurn(float b, float s) {
    if (b >= 1.0f) {
        return 1.0f;
    }
    if (s <= 0.0f) {
        return 0.0f;
    }
    return 1.0f - std::min(1.0f, (1.0f - b) / s);
}

inline float softLight(float b, float s) {
    if (s <= 0.5f) {
        return b - (1.0f - 2.0f * s) * b * (1.0f - b);
    }
    const float d = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(b);
    return b + (2.0f * s - 1.0f) * (d - b);
}

inline float vividLight(float b, float s) {
    return s <= 0.5f ? colorBurn(b, 2.0f * s) : colorDodge(b, 2.0f * (s - 0.5f));
}

// b: backdrop channel, s: source channel, both un-premultiplied, in 0...1.
inline float blendChannel(int mode, float b, float s) {
    switch (mode) {
    case 1:
        return softLight(b, s);
    case 2:
        return b <= 0.5f ? 2.0f * s * b : 1.0f - 2.0f * (1.0f - s) * (1.0f - b);
    case 3:
        return b + s - b * s;
    case 4:
        return std::max(b, s);
    case 5:
        return std::max(0.0f, b + s - 1.0f);
    case 6:
        return colorBurn(b, s);
    case 7:
        return b * s;
    case 8:
        return std::min(b, s);
    case 9:
        return colorDodge(b, s);
    case 10:
        return vividLight(b, s);
    case 11:
        return s <= 0.5f ? std::min(b, 2.0f * s) : std::max(b, 2.0f * s - 1.0f);
    case 12:
        return b + s >= 1.0f ? 1.0f : 0.0f;
    default:
        return s;
    }
}

// source: the sampled texel (premultiplied when `premultiplied`), destination: the premultiplied target
// colour. Returns the premultiplied result after the fixed-function source-over step.
inline Rgba composite(int mode, Rgba source, float opacity, bool premultiplied, Rgba destination) {
    if (!premultiplied) {
        for (int i = 0; i < 3; ++i) {
            source[i] *= source[3];
        }
    }
    const float sa = source[3] * opacity;
    const float da = destination[3];
    Rgba out{};
    for (int i = 0; i < 3; ++i) {
        const float s = source[3] > 0.0f ? source[i] / source[3] : 0.0f;
        const float b = da > 0.0f ? destination[i] / da : 0.0f;
        const float mixed = (1.0f - da) * s + da * std::clamp(blendChannel(mode, b, s), 0.0f, 1.0f);
        const float fragment = mixed * sa;
        out[i] = fragment + destination[i] * (1.0f - sa);
    }
    out[3] = sa + da * (1.0f - sa);
    return out;
}

} // namespace blendref
