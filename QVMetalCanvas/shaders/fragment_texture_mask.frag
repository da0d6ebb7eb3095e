#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"
#include "QVMetalCanvas/shaders/include/composite.glsl"

// The image limited by its mask: white shows, black hides. Masks are stored without alpha, so the
// coverage comes from the colour channels.
layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D image;
layout(QV_FRAGMENT_TEXTURE(1)) uniform texture2D mask;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler imageSampler;
layout(QV_FRAGMENT_SAMPLER(1)) uniform sampler maskSampler;

layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 edgeDistances;
layout(location = 0) out vec4 outColor;

void main() {
    vec4 texel = textureLod(sampler2D(image, imageSampler), texturePosition, 0.0);
    vec3 m = textureLod(sampler2D(mask, maskSampler), texturePosition, 0.0).rgb;
    outColor = qvComposite(qvSourceColor(texel) * (qvMaskCoverage(m) * qvEdgeCoverage(edgeDistances)));
}
