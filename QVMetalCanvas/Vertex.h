#pragma once

#include "QVMetalCanvas/KRMath.h"

#include <cstddef>
#include <cstdint>

// One quad corner as vertex buffer 0 holds it: 32 bytes, stride 32.
struct Vertex {
    float2 position;
    float2 texturePosition;
    float4 color;
};

static_assert(sizeof(Vertex) == 32);
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, texturePosition) == 8);
static_assert(offsetof(Vertex, color) == 16);

// The per-quad blending record read by every fragment function at fragment buffer 0: alpha at byte 0, the
// 16-bit blending mode at byte 4, the premultiplied flag at byte 6; byte 7 carries nothing.
struct FragmentBlending {
    float alpha = 1.0f;
    int16_t blendingMode = 0;
    bool premultipliedAlpha = false;
    uint8_t unused = 0;
};

static_assert(sizeof(FragmentBlending) == 8);
static_assert(offsetof(FragmentBlending, alpha) == 0);
static_assert(offsetof(FragmentBlending, blendingMode) == 4);
static_assert(offsetof(FragmentBlending, premultipliedAlpha) == 6);
