#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "platform/ui/shaders/ui_quad_common.glsl"

layout(QV_VERTEX_BUFFER(0), std430) readonly buffer Quads { UIQuad quads[]; } q;
layout(QV_VERTEX_BUFFER(1), std430) readonly buffer Target { vec4 size; } target; // width, height in pixels

layout(location = 0) out vec2 localPoint;
layout(location = 1) out vec2 targetPixel;
layout(location = 2) flat out int quadIndex;

void main() {
    UIQuad quad = q.quads[gl_InstanceIndex];
    vec2 corner = vec2(float(gl_VertexIndex & 1), float((gl_VertexIndex >> 1) & 1));
    float margin = quad.flags.z;
    vec2 size = quad.translation.zw;
    vec2 local = -vec2(margin) + corner * (size + 2.0 * vec2(margin));
    vec2 pixel = vec2(quad.xform.x * local.x + quad.xform.z * local.y + quad.translation.x,
                      quad.xform.y * local.x + quad.xform.w * local.y + quad.translation.y);
    localPoint = local;
    targetPixel = pixel;
    quadIndex = gl_InstanceIndex;
    // Metal's clip space: y = +1 is the top row.
    gl_Position = vec4(pixel.x / target.size.x * 2.0 - 1.0, 1.0 - pixel.y / target.size.y * 2.0, 0.0, 1.0);
}
