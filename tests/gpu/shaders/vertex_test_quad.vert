#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

// Vertices in viewport pixels (origin top-left), pulled from vertex buffer 0; the viewport size comes as
// vertex bytes 1; each instance is moved by an offset from vertex buffer 2 (zeros when unbound).
struct Vertex {
  vec2 position;
  vec2 uv;
  vec4 color;
};
layout(QV_VERTEX_BUFFER(0), std430) readonly buffer Vertices { Vertex v[]; } vertices;
layout(QV_VERTEX_BUFFER(1), std430) readonly buffer Viewport { vec2 size; } viewport;
layout(QV_VERTEX_BUFFER(2), std430) readonly buffer Offsets { vec4 offset[]; } offsets;

layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 color;

void main() {
  Vertex vertex = vertices.v[gl_VertexIndex];
  vec2 p = vertex.position + offsets.offset[gl_InstanceIndex].xy;
  gl_Position = vec4(2.0 * p.x / viewport.size.x - 1.0, 1.0 - 2.0 * p.y / viewport.size.y, 0.0, 1.0);
  uv = vertex.uv;
  color = vertex.color;
}
