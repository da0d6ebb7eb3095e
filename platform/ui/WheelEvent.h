#pragma once

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

// A turn of the mouse wheel or a touchpad's two-finger scroll, as the content should move: `delta` is how
// far, in points, the content offset would go, so a wheel turned towards the person (down) gives a positive
// y and shows what lies further down. Shift with a vertical wheel already arrives as x.
struct WheelEvent {
    // In the coordinates of the view the event is given to.
    Point location;
    Point delta;
    // A touchpad's fine deltas rather than whole notches.
    bool precise = false;
};

} // namespace quorbel::ui
