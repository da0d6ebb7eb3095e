#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"

// A quad corner placed by the world matrix: p = M * (x, y, 1) in viewport pixels.
layout(QV_VERTEX_BUFFER(2), std430) readonly buffer World { mat3 matrix; } world;

layout(location = 0) out vec2 texturePosition;
layout(location = 1) out vec4 color;
layout(location = 2) out vec4 edgeDistances;

void main() {
    Vertex v = vertices.v[gl_VertexIndex];
    QvEdgeVertex corner = qvSmoothEdgeVertex(v, vertices.v[0], vertices.v[2], world.matrix);
    gl_Position = qvClipPosition(world.matrix * vec3(corner.position, 1.0));
    texturePosition = corner.texturePosition;
    color = v.color;
    edgeDistances = corner.edgeDistances;
}
