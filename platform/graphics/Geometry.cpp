#include "platform/graphics/Geometry.h"

#include <cmath>

namespace quorbel::graphics {

AffineTransform AffineTransform::rotation(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::then(const AffineTransform& n) const {
    return {
        a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
        c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty,
    };
}

AffineTransform AffineTransform::inverted() const {
    const double det = determinant();
    if (det == 0)
        return {0, 0, 0, 0, 0, 0};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

} // namespace quorbel::graphics
