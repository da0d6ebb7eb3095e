#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"

// A displacement brush stamp: placed like every stamp, coloured by its instance's flow record
// (direction, draw flag, strength).
layout(QV_VERTEX_BUFFER(2), std430) readonly buffer Instances { mat3 m[]; } instances;
layout(QV_VERTEX_BUFFER(3), std430) readonly buffer InstanceColors { vec4 c[]; } instanceColors;

layout(location = 0) out vec2 texturePosition;
layout(location = 1) out vec4 color;

void main() {
    Vertex v = vertices.v[gl_VertexIndex];
    gl_Position = qvClipPosition(instances.m[gl_InstanceIndex] * vec3(v.position, 1.0));
    texturePosition = v.texturePosition;
    color = instanceColors.c[gl_InstanceIndex];
}
