#include "QVMetalCanvas/TextureFiltering.h"

#include <algorithm>
#include <cmath>

bool textureMinifies(const float3x3& world, float2 texelsPerLocalPixel, float2 viewport, float2 target) {
    if (viewport.x <= 0 || viewport.y <= 0) {
        return true;
    }
    // Local pixels to target pixels: the world matrix's linear part, then the viewport's scale.
    const float kx = target.x / viewport.x;
    const float ky = target.y / viewport.y;
    const float a = world.columns[0].x * kx;
    const float b = world.columns[1].x * kx;
    const float c = world.columns[0].y * ky;
    const float d = world.columns[1].y * ky;
    const float det = a * d - b * c;
    if (!(std::fabs(det) > 1e-12f)) {
        return true;
    }
    // Texels per target pixel: the texture's scale over the quad after the inverse of that map.
    const float sx = std::fabs(texelsPerLocalPixel.x);
    const float sy = std::fabs(texelsPerLocalPixel.y);
    const float alongX = std::hypot(sx * d, sy * c) / std::fabs(det);
    const float alongY = std::hypot(sx * b, sy * a) / std::fabs(det);
    // A drawing at one texel per pixel magnifies; float noise around it must not flip the choice.
    return std::max(alongX, alongY) > 1.0001f;
}
