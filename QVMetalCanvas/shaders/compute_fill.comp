#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/kernel.glsl"

// Fills texture 0 with the colour.
layout(QV_COMPUTE_IMAGE(0)) uniform writeonly image2D target;
layout(QV_COMPUTE_BUFFER(0), std430) readonly buffer Fill { vec4 color; } fill;

void main() {
    ivec2 position = qvThreadPosition();
    if (qvOutside(position, imageSize(target))) return;
    imageStore(target, position, fill.color);
}
