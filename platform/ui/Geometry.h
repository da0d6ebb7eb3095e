#pragma once

#include "platform/graphics/Geometry.h"

namespace quorbel::ui {

// The toolkit's geometry is the platform's one set of types (points, doubles throughout).
using Point = graphics::Point;
using Size = graphics::Size;
using Rect = graphics::Rect;
using AffineTransform = graphics::AffineTransform;

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    static EdgeInsets zero() { return {}; }
    Rect inset(const Rect& r) const {
        return {r.origin.x + left, r.origin.y + top, r.size.width - left - right,
                r.size.height - top - bottom};
    }
    bool operator==(const EdgeInsets&) const = default;
};

} // namespace quorbel::ui
