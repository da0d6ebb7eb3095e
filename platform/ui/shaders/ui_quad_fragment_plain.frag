#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "platform/ui/shaders/ui_quad_common.glsl"

// A plain fill: a rectangle of one colour without rounding, border, clip or mask. Only its pixel of
// antialiasing slack around the edges is partly covered; quadFlags.z holds that slack in points.
layout(location = 0) in vec2 localPoint;
layout(location = 3) flat in vec4 quadColor;
layout(location = 7) flat in vec4 quadFlags;
layout(location = 8) flat in vec2 quadSize;
layout(location = 0) out vec4 outColor;

void main() {
    vec2 inside = min(localPoint, quadSize - localPoint);
    outColor = quadColor * clamp(0.5 + min(inside.x, inside.y) / max(quadFlags.z, 1e-4), 0.0, 1.0);
}
