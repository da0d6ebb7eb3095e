#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"
#include "QVMetalCanvas/shaders/include/composite.glsl"

layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D image;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler imageSampler;

layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 edgeDistances;
layout(location = 0) out vec4 outColor;

void main() {
    vec4 texel = textureLod(sampler2D(image, imageSampler), texturePosition, 0.0);
    outColor = qvComposite(qvSourceColor(texel) * qvEdgeCoverage(edgeDistances));
}
