#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "platform/ui/Geometry.h"

// Conversions between the toolkit's affine transform and the engine's 3x3 matrix. Both map a point the same
// way: (a*x + c*y + tx, b*x + d*y + ty).
float3x3 float3x3FromAffineTransform(const quorbel::ui::AffineTransform& t);
quorbel::ui::AffineTransform affineTransformFromFloat3x3(const float3x3& m);
