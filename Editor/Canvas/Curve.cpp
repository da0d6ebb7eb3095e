/*
 * Maps each Curve value to three easing functions (in, out, in-out) through a table of function
 * pointers indexed by the enum's raw value. Each function takes a progress p and returns its eased
 * value. The table's row order must follow the enum's order, and the curve passed in must be one
 * of the ten enumerators.
 */
#include "Editor/Canvas/Curve.h"

#include <array>
#include <cmath>

namespace {

// One unit in the last place below pi, and 13 pi / 2: the constants the curves are defined with.
constexpr float kPi = 3.1415925f;
constexpr float kElastic = 20.420351f;

float quadraticIn(float p) {
    return p * p;
}
float quadraticOut(float p) {
    return -(p * (p - 2));
}
float quadraticInOut(float p) {
    // The two halves meet at p = 0.5 with value 0.5. Example: p = 0.75 gives −1.125 + 3 − 1 =
    // 0.875.
    return p < 0.5f ? 2 * p * p : (-2 * p * p) + (4 * p) - 1;
}

float cubicIn(float p) {
    return p * p * p;
}
float cubicOut(float p) {
    // Mirrors cubicIn about (1, 1): (p − 1)³ + 1. Example: p = 0.5 gives 0.875.
    const float f = p - 1;
    return f * f * f + 1;
}
float cubicInOut(float p) {
    if (p < 0.5f) {
        return 4 * p * p * p;
    }
    const float f = (2 * p) - 2;
    return 0.5f * f * f * f + 1;
}

float quarticIn(float p) {
    return p * p * p * p;
}
float quarticOut(float p) {
    const float f = p - 1;
    return 1 - f * f * f * f;
}
float quarticInOut(float p) {
    if (p < 0.5f) {
        return 8 * p * p * p * p;
    }
    const float f = p - 1;
    return -8 * f * f * f * f + 1;
}

float quinticIn(float p) {
    return p * p * p * p * p;
}
float quinticOut(float p) {
    const float f = p - 1;
    return f * f * f * f * f + 1;
}
float quinticInOut(float p) {
    if (p < 0.5f) {
        return 16 * p * p * p * p * p;
    }
    const float f = (2 * p) - 2;
    return 0.5f * f * f * f * f * f + 1;
}

float sineIn(float p) {
    return std::sin((p - 1) * kPi / 2) + 1;
}
float sineOut(float p) {
    return std::sin(p * kPi / 2);
}
float sineInOut(float p) {
    return 0.5f * (1 - std::cos(p * kPi));
}

float circularIn(float p) {
    return 1 - std::sqrt(1 - p * p);
}
float circularOut(float p) {
    // Equals √(1 − (p − 1)²), the quarter circle mirrored from circularIn.
    return std::sqrt((2 - p) * p);
}
float circularInOut(float p) {
    if (p < 0.5f) {
        return 0.5f * (1 - std::sqrt(1 - 4 * (p * p)));
    }
    return 0.5f * (std::sqrt(-((2 * p) - 3) * ((2 * p) - 1)) + 1);
}

float exponentialIn(float p) {
    // Without the check, p = 0 would give 2⁻¹⁰ rather than exactly 0. exponentialOut has the same
    // check at p = 1.
    return p == 0.0f ? p : std::exp2(10 * (p - 1));
}
float exponentialOut(float p) {
    return p == 1.0f ? p : 1 - std::exp2(-10 * p);
}
float exponentialInOut(float p) {
    if (p == 0.0f || p == 1.0f) {
        return p;
    }
    if (p < 0.5f) {
        return 0.5f * std::exp2((20 * p) - 10);
    }
    return -0.5f * std::exp2((-20 * p) + 10) + 1;
}

float elasticIn(float p) {
    // sin(13π/2 · p) is 0 at p = 0 and 1 at p = 1, so the curve starts at 0 and ends at 1 while
    // oscillating between.
    return std::sin(kElastic * p) * std::exp2(10 * (p - 1));
}
float elasticOut(float p) {
    return std::sin(-kElastic * (p + 1)) * std::exp2(-10 * p) + 1;
}
float elasticInOut(float p) {
    if (p < 0.5f) {
        return 0.5f * std::sin(kElastic * (2 * p)) * std::exp2(10 * ((2 * p) - 1));
    }
    return 0.5f * (std::sin(-kElastic * (2 * p)) * std::exp2(-10 * ((2 * p) - 1)) + 2);
}

float backIn(float p) {
    // Dips below zero before rising. Example: p = 0.5 gives 0.125 − 0.5 = −0.375.
    return p * p * p - p * std::sin(p * kPi);
}
float backOut(float p) {
    const float f = 1 - p;
    return 1 - (f * f * f - f * std::sin(f * kPi));
}
float backInOut(float p) {
    if (p < 0.5f) {
        const float f = 2 * p;
        return 0.5f * (f * f * f - f * std::sin(f * kPi));
    }
    const float f = 2 - (2 * p);
    return 0.5f * (1 - (f * f * f - f * std::sin(f * kPi))) + 0.5f;
}

float bounceOut(float p) {
    if (p < 4 / 11.0f) {
        // 121/16 · p² reaches 1 at p = 4/11. Each later parabola is a smaller bounce that touches
        // 1 again.
        return (121 * p * p) / 16.0f;
    }
    if (p < 8 / 11.0f) {
        return (9.075f * p * p) - (9.9f * p) + 3.4f;
    }
    if (p < 0.9f) {
        return (12.066482f * p * p) - (19.635458f * p) + 8.898061f;
    }
    return (10.8f * p * p) - (20.52f * p) + 10.72f;
}
float bounceIn(float p) {
    // Each in curve here is the out curve mirrored: 1 − f(1 − p).
    return 1 - bounceOut(1 - p);
}
float bounceInOut(float p) {
    if (p < 0.5f) {
        return 0.5f * bounceIn(p * 2);
    }
    return 0.5f * bounceOut(p * 2 - 1) + 0.5f;
}

struct Family {
    CurveFunction in;
    CurveFunction out;
    CurveFunction inOut;
};

// Indexed by the curve's raw value.
constexpr std::array<Family, 10> kFamilies{{
    {quadraticIn, quadraticOut, quadraticInOut},
    {cubicIn, cubicOut, cubicInOut},
    {quarticIn, quarticOut, quarticInOut},
    {quinticIn, quinticOut, quinticInOut},
    {sineIn, sineOut, sineInOut},
    {circularIn, circularOut, circularInOut},
    {exponentialIn, exponentialOut, exponentialInOut},
    {elasticIn, elasticOut, elasticInOut},
    {backIn, backOut, backInOut},
    {bounceIn, bounceOut, bounceInOut},
}};

const Family& family(Curve curve) {
    // A raw value outside the ten entries would index past the table.
    return kFamilies[static_cast<std::size_t>(curve)];
}

} // namespace

CurveFunction easeIn(Curve curve) {
    return family(curve).in;
}

CurveFunction easeOut(Curve curve) {
    return family(curve).out;
}

CurveFunction easeInOut(Curve curve) {
    return family(curve).inOut;
}
