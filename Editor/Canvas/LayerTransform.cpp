/*
 * Converts between the stored affine transform and the node's matrix by passing the six
 * coefficients, field by field, to the canvas library's conversions.
 */
#include "Editor/Canvas/LayerTransform.h"

#include "QVMetalCanvas/KRAffineTransform.h"

namespace layertransform {

float3x3 matrix(const quorbel::graphics::AffineTransform& t) {
    return float3x3FromAffineTransform(quorbel::ui::AffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty});
}

quorbel::graphics::AffineTransform affine(const float3x3& matrix) {
    const auto t = affineTransformFromFloat3x3(matrix);
    return quorbel::graphics::AffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty};
}

} // namespace layertransform
