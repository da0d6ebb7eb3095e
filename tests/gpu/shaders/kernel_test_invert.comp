#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

// texture 1 := texture 0 with its colour inverted; records the position in blue so that a misplaced
// thread shows.
QV_KERNEL_LOCAL_SIZE;
layout(QV_COMPUTE_TEXTURE(0)) uniform texture2D source;
layout(QV_COMPUTE_IMAGE(1)) uniform writeonly image2D target;

void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, textureSize(sampler2D(source, qvFetchSampler), 0)))) return;
  vec4 c = QV_FETCH(source, p);
  imageStore(target, p, vec4(1.0 - c.r, 1.0 - c.g, float(p.x + p.y) / 255.0, c.a));
}
