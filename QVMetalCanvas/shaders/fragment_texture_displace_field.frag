#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"
#include "QVMetalCanvas/shaders/include/displace.glsl"
#include "QVMetalCanvas/shaders/include/displace_field.glsl"

// The displacement field of an unmasked layer: its map's flow and its edge coverage.
layout(QV_FRAGMENT_TEXTURE(2)) uniform texture2D displacement;
layout(QV_FRAGMENT_SAMPLER(2)) uniform sampler displacementSampler;

layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 edgeDistances;
layout(location = 0) out uint outField;

void main() {
    vec3 map = textureLod(sampler2D(displacement, displacementSampler), texturePosition, 0.0).rgb;
    outField = qvEncodeDisplaceField(map, qvEdgeCoverage(edgeDistances));
}
