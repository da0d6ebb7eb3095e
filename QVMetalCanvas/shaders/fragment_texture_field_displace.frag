#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"
#include "QVMetalCanvas/shaders/include/composite.glsl"
#include "QVMetalCanvas/shaders/include/displace.glsl"
#include "QVMetalCanvas/shaders/include/displace_field.glsl"

// The displaced picture drawn with its stored displacement field (fragment texture 2, one value per target
// pixel): the same pixels as the displaced shaders, with one fetch in place of reading the map and the mask.
layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D image;
layout(QV_FRAGMENT_TEXTURE(2)) uniform utexture2D field;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler imageSampler;
layout(QV_FRAGMENT_BUFFER(1), std430) readonly buffer Phase { float animateBy; } phase;

layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 edgeDistances;
layout(location = 0) out vec4 outColor;

void main() {
    uint stored = texelFetch(usampler2D(field, qvFetchSampler), ivec2(gl_FragCoord.xy), 0).r;
    vec3 flowAndCoverage = qvDecodeDisplaceField(stored);
    vec4 texel = qvDisplacedColor(image, imageSampler, texturePosition, flowAndCoverage.xy, phase.animateBy);
    outColor = qvComposite(qvSourceColor(texel) * flowAndCoverage.z);
}
