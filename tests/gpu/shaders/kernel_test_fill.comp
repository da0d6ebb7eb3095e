#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

// Writes the colour of compute bytes 0 into texture 0.
QV_KERNEL_LOCAL_SIZE;
layout(QV_COMPUTE_IMAGE(0)) uniform writeonly image2D target;
layout(QV_COMPUTE_BUFFER(0), std430) readonly buffer Fill { vec4 color; } fill;

void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(gl_GlobalInvocationID.xy, QV_THREADS_PER_GRID.xy)) ||
      any(greaterThanEqual(p, imageSize(target))))
    return;
  imageStore(target, p, fill.color);
}
