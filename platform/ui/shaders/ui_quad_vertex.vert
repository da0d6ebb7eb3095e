#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "platform/ui/shaders/ui_quad_common.glsl"

layout(QV_VERTEX_BUFFER(0), std430) readonly buffer Quads { UIQuad quads[]; } q;
layout(QV_VERTEX_BUFFER(1), std430) readonly buffer Target { vec4 size; } target; // width, height in pixels

layout(location = 0) out vec2 localPoint;
layout(location = 2) flat out int quadIndex;
// Per-quad values handed over once instead of read from the buffer by every fragment.
layout(location = 3) flat out vec4 quadColor;
layout(location = 4) flat out vec4 quadBorderColor;
layout(location = 5) flat out vec4 quadParams;
layout(location = 6) flat out vec4 quadUV;
layout(location = 7) flat out vec4 quadFlags;
layout(location = 8) flat out vec2 quadSize;

void main() {
    vec4 xform = q.quads[gl_InstanceIndex].xform;
    vec4 translation = q.quads[gl_InstanceIndex].translation;
    vec4 flags = q.quads[gl_InstanceIndex].flags;
    float margin = flags.z;
    vec2 size = translation.zw;
    vec2 local;
    if (flags.w > 0.0) {
        // A frame: a strip of 10 vertices alternating between the outer corners and those of the rectangle
        // inset by flags.w, clockwise from the top left and back.
        int corner = (gl_VertexIndex >> 1) & 3;
        vec2 at = vec2(float(corner == 1 || corner == 2), float(corner >= 2));
        local = (gl_VertexIndex & 1) == 0 ? -vec2(margin) + at * (size + 2.0 * vec2(margin))
                                          : vec2(flags.w) + at * (size - 2.0 * vec2(flags.w));
    } else {
        vec2 corner = vec2(float(gl_VertexIndex & 1), float((gl_VertexIndex >> 1) & 1));
        local = -vec2(margin) + corner * (size + 2.0 * vec2(margin));
    }
    vec2 pixel = vec2(xform.x * local.x + xform.z * local.y + translation.x,
                      xform.y * local.x + xform.w * local.y + translation.y);
    localPoint = local;
    quadIndex = gl_InstanceIndex;
    quadColor = q.quads[gl_InstanceIndex].color;
    quadBorderColor = q.quads[gl_InstanceIndex].borderColor;
    quadParams = q.quads[gl_InstanceIndex].params;
    quadUV = q.quads[gl_InstanceIndex].uvRect;
    quadFlags = flags;
    quadSize = size;
    // Metal's clip space: y = +1 is the top row.
    gl_Position = vec4(pixel.x / target.size.x * 2.0 - 1.0, 1.0 - pixel.y / target.size.y * 2.0, 0.0, 1.0);
}
