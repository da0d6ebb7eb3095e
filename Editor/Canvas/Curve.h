#pragma once

#include <cstdint>

// Easing curves for animations (Penner's equations): each family maps a progress p in [0, 1] to an eased
// value with f(0) = 0 and f(1) = 1, evaluated in single precision.
enum class Curve : std::uint8_t {
    quadratic,
    cubic,
    quartic,
    quintic,
    sine,
    circular,
    exponential,
    elastic,
    back,
    bounce,
};

using CurveFunction = float (*)(float);

CurveFunction easeIn(Curve curve);
CurveFunction easeOut(Curve curve);
CurveFunction easeInOut(Curve curve);
