/*
 * Converts between the toolkit transform and a column-built 3x3 matrix with columns (a, b, 0), (c,
 * d, 0) and (tx, ty, 1), so the matrix times (x, y, 1) gives the transformed point.
 */
#include "QVMetalCanvas/KRAffineTransform.h"

float3x3 float3x3FromAffineTransform(const quorbel::ui::AffineTransform& t) {
    return float3x3{{float3{static_cast<float>(t.a), static_cast<float>(t.b), 0},
                     float3{static_cast<float>(t.c), static_cast<float>(t.d), 0},
                     float3{static_cast<float>(t.tx), static_cast<float>(t.ty), 1}}};
}

quorbel::ui::AffineTransform affineTransformFromFloat3x3(const float3x3& m) {
    return quorbel::ui::AffineTransform{m.columns[0].x, m.columns[0].y, m.columns[1].x,
                                        m.columns[1].y, m.columns[2].x, m.columns[2].y};
}
