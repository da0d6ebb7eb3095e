#pragma once

#include <variant>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace quorbel::ui {

// A property value that view animations interpolate.
using AnimatableValue = std::variant<double, Point, Rect, AffineTransform, Color>;

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double progress);

// The view properties animations know. Subclasses add their own keys from `firstCustom` on.
enum class AnimatableKey : int {
    center = 0,
    bounds,
    transform,
    alpha,
    backgroundColor,
    cornerRadius,
    borderWidth,
    borderColor,
    shadowOpacity,
    tintColor,
    firstCustom = 100,
};

// Option bits with the phone toolkit's raw values.
struct AnimationOptions {
    unsigned raw = 0;

    static constexpr unsigned layoutSubviews = 1u << 0;
    static constexpr unsigned allowUserInteraction = 1u << 1;
    static constexpr unsigned beginFromCurrentState = 1u << 2;
    static constexpr unsigned curveEaseInOut = 0u << 16;
    static constexpr unsigned curveEaseIn = 1u << 16;
    static constexpr unsigned curveEaseOut = 2u << 16;
    static constexpr unsigned curveLinear = 3u << 16;

    AnimationOptions() = default;
    AnimationOptions(unsigned r) : raw(r) {}
    bool has(unsigned bit) const { return (raw & bit) != 0; }
    unsigned curve() const { return raw & (3u << 16); }
};

// Timing: a cubic-bezier ease curve, or a damped spring.
struct AnimationTiming {
    double duration = 0;
    unsigned curve = AnimationOptions::curveEaseInOut;
    bool spring = false;
    double dampingRatio = 1;
    double initialVelocity = 0;

    // Progress 0...1 (a spring may overshoot) at `elapsed` seconds.
    double progress(double elapsed) const;
};

} // namespace quorbel::ui
