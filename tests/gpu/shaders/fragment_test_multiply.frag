#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "platform/gpu/shaders/destination.glsl"

// Premultiplied multiply blend of the vertex colour over what the target holds.
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 result;

void main() {
  vec4 s = color;
  vec4 d = QV_DESTINATION_COLOR();
  vec3 rgb = s.rgb * d.rgb + s.rgb * (1.0 - d.a) + d.rgb * (1.0 - s.a);
  result = vec4(rgb, s.a + d.a - s.a * d.a);
}
