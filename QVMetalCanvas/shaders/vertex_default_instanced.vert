#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"

// One brush stamp per instance, moved by its own matrix.
layout(QV_VERTEX_BUFFER(2), std430) readonly buffer Instances { mat3 m[]; } instances;

layout(location = 0) out vec2 texturePosition;
layout(location = 1) out vec4 color;
// Stamps keep hard quad edges: their discs fade out before them.
layout(location = 2) out vec4 edgeDistances;

void main() {
    Vertex v = vertices.v[gl_VertexIndex];
    gl_Position = qvClipPosition(instances.m[gl_InstanceIndex] * vec3(v.position, 1.0));
    texturePosition = v.texturePosition;
    color = v.color;
    edgeDistances = vec4(kQvNoEdge);
}
