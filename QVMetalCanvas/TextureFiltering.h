#pragma once

#include "QVMetalCanvas/KRMath.h"

// Whether a texture laid over a quad at `texelsPerLocalPixel`, the quad placed by `world` in a viewport of
// `viewport` pixels drawn into a target of `target` pixels, is minified: more than one texel per target
// pixel along a screen axis, as a rasteriser measures it to choose between the minification and the
// magnification filter. An affine placement scales every pixel alike, so the answer holds for the whole
// quad. A placement that collapses the quad counts as minified.
bool textureMinifies(const float3x3& world, float2 texelsPerLocalPixel, float2 viewport, float2 target);
