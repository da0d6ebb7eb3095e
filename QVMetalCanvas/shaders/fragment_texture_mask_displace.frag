#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/edges.glsl"
#include "QVMetalCanvas/shaders/include/composite.glsl"
#include "QVMetalCanvas/shaders/include/displace.glsl"

// The displaced picture, limited by the mask where it lies on the layer (the mask does not flow).
layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D image;
layout(QV_FRAGMENT_TEXTURE(1)) uniform texture2D mask;
layout(QV_FRAGMENT_TEXTURE(2)) uniform texture2D displacement;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler imageSampler;
layout(QV_FRAGMENT_SAMPLER(1)) uniform sampler maskSampler;
layout(QV_FRAGMENT_SAMPLER(2)) uniform sampler displacementSampler;
layout(QV_FRAGMENT_BUFFER(1), std430) readonly buffer Phase { float animateBy; } phase;

layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 edgeDistances;
layout(location = 0) out vec4 outColor;

void main() {
    vec2 flow = qvFlow(textureLod(sampler2D(displacement, displacementSampler), texturePosition, 0.0).rgb);
    vec4 texel = qvDisplacedColor(image, imageSampler, texturePosition, flow, phase.animateBy);
    vec3 m = textureLod(sampler2D(mask, maskSampler), texturePosition, 0.0).rgb;
    outColor = qvComposite(qvSourceColor(texel) * (qvMaskCoverage(m) * qvEdgeCoverage(edgeDistances)));
}
