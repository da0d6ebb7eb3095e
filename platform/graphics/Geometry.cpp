/*
 * Rectangle and affine-transform arithmetic: unionWith and intersection work on the normalised
 * edges from minX/maxX, so rectangles with negative sizes combine by the area they cover, and the
 * transform methods use the row-vector layout x' = a·x + c·y + tx.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>

namespace quorbel::graphics {

// An empty rectangle (zero width or height) adds nothing wherever its origin lies:
// Rect(500,500,0,10) united with Rect(0,0,10,10) gives the latter unchanged.
Rect Rect::unionWith(const Rect& o) const {
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& o) const {
    double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    // Rectangles that only touch at an edge give the zero rectangle.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t2) const {
    const AffineTransform& t1 = *this;
    // Row-vector product t1·t2: translation(10,0).concatenating(scale(2)) gives tx = 10·2 = 20,
    // the point moved and then doubled.
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::inverted() const {
    const double det = determinant();
    if (det == 0)
        return identity();
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    Point corners[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                        apply({r.maxX(), r.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace quorbel::graphics
