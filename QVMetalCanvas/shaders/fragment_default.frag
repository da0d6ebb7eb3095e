#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"
#include "QVMetalCanvas/shaders/include/composite.glsl"

// An untextured quad: the interpolated corner colour.
layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 edgeDistances;
layout(location = 0) out vec4 outColor;

void main() { outColor = qvComposite(qvSourceColor(color) * qvEdgeCoverage(edgeDistances)); }
