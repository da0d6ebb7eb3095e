#pragma once

#include "QVMetalCanvas/KRMath.h"

#include <array>

class RenderQuad;

// Where a quad's pixels land in a target and which texture positions they take: all a draw of it depends on
// besides its textures and blending, as a key for what is worked out from it.
struct QuadPlacement {
    float3x3 world;
    float2 viewport;
    std::array<float2, 4> positions;
    std::array<float2, 4> texturePositions;
    std::array<float4, 4> colors;
    float2 target;

    static QuadPlacement of(const RenderQuad& quad, float2 target);
    bool operator==(const QuadPlacement&) const = default;
};
