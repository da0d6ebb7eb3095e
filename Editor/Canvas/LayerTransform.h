#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "platform/graphics/Geometry.h"

// A layer's stored placement (an affine transform in viewport pixels) and its node's 3 × 3 matrix:
// (a, b, c, d, tx, ty) become the columns (a, b, 0), (c, d, 0), (tx, ty, 1).
namespace layertransform {

float3x3 matrix(const quorbel::graphics::AffineTransform& transform);
quorbel::graphics::AffineTransform affine(const float3x3& matrix);

} // namespace layertransform
