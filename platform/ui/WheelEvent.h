#pragma once

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

// A turn of the mouse wheel or a touchpad's two-finger scroll, as the content should move: `delta` is how
// far, in points of a list (kPointsPerNotch a notch, fractions of a notch in proportion), the content offset
// would go, so a wheel turned towards the person (down) gives a positive y and shows what lies further down.
// Shift with a vertical wheel already arrives as x.
struct WheelEvent {
    // How far a list moves for a notch: three of its 40-point rows.
    static constexpr double kPointsPerNotch = 120;
    // How many lines text moves for a notch, whatever their height.
    static constexpr double kLinesPerNotch = 3;

    // In the coordinates of the view the event is given to.
    Point location;
    Point delta;

    // The notches turned (fractions of one included), positive as `delta`.
    Point notches() const { return {delta.x / kPointsPerNotch, delta.y / kPointsPerNotch}; }
    // How far text of lines `lineHeight` high moves: kLinesPerNotch lines a notch.
    Point inLines(double lineHeight) const {
        const double perNotch = kLinesPerNotch * lineHeight;
        return {notches().x * perNotch, notches().y * perNotch};
    }
};

} // namespace quorbel::ui
