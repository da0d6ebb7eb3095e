/*
 * Computes animation progress and in-between values. AnimationTiming::progress maps elapsed
 * seconds to a fraction through a damped spring or a cubic bezier curve (an underdamped spring can
 * pass 1), and interpolate blends two animatable values of the same kind component by component at
 * that fraction.
 */
#include "platform/ui/AnimationTypes.h"

#include <cmath>

namespace quorbel::ui {

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

struct Lerp {
    double t;
    AnimatableValue operator()(double a, double b) const { return lerp(a, b, t); }
    AnimatableValue operator()(Point a, Point b) const { return Point{lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
    AnimatableValue operator()(const Rect& a, const Rect& b) const {
        return Rect{lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t),
                    lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t)};
    }
    AnimatableValue operator()(const AffineTransform& a, const AffineTransform& b) const {
        return AffineTransform{lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
                               lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
    }
    AnimatableValue operator()(const Color& a, const Color& b) const {
        return Color{lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
    }
    // Mismatched kinds, or kinds without an overload, jump to the target, e.g. a Point toward a
    // Rect gives the Rect at every progress.
    template <typename A, typename B> AnimatableValue operator()(const A&, const B& b) const { return b; }
};

// A cubic bezier timing curve from (0,0) to (1,1) with control points (x1,y1), (x2,y2).
double bezierTiming(double x1, double y1, double x2, double y2, double x) {
    auto coord = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Bisects for the curve parameter whose x equals x; 60 halvings go below double precision, and
    // this relies on x rising with s, which holds for control x values in [0,1].
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < x)
            lo = s;
        else
            hi = s;
    }
    return coord(y1, y2, s);
}

} // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double progress) {
    return std::visit(Lerp{progress}, from, to);
}

double AnimationTiming::progress(double elapsed) const {
    // Zero duration or time past the end gives 1; time still inside the delay gives 0.
    if (duration <= 0 || elapsed >= duration)
        return 1;
    if (elapsed <= 0)
        return 0;
    if (spring) {
        // A damped spring that settles (to 0.1% of the distance) by the end of the duration. The initial
        // velocity is in distances per second, as the toolkit counts it.
        double zeta = std::fmax(dampingRatio, 1e-3);
        // Chosen so the decay envelope falls to 1/1000 at the duration, e.g. zeta 0.5 over 1
        // second gives omega = ln 1000 / 0.5 ≈ 13.8.
        double omega = std::log(1000.0) / (std::fmin(zeta, 1.0) * duration);
        // Displacement from the target starts at -1 with velocity `initialVelocity` toward it.
        double v = initialVelocity, t = elapsed, displacement;
        if (zeta < 1) {
            double wd = omega * std::sqrt(1 - zeta * zeta);
            displacement = std::exp(-zeta * omega * t) *
                           (-std::cos(wd * t) + ((v - zeta * omega) / wd) * std::sin(wd * t));
        } else {
            // The critically damped form, also used above critical damping.
            displacement = std::exp(-omega * t) * (-1 + (v - omega) * t);
        }
        return 1 + displacement;
    }
    double x = elapsed / duration;
    switch (curve) {
    case AnimationOptions::curveLinear:
        return x;
    case AnimationOptions::curveEaseIn:
        return bezierTiming(0.42, 0, 1, 1, x);
    case AnimationOptions::curveEaseOut:
        return bezierTiming(0, 0, 0.58, 1, x);
    default:
        return bezierTiming(0.42, 0, 0.58, 1, x);
    }
}

} // namespace quorbel::ui
