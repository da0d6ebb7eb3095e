#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/kernel.glsl"
#include "QVMetalCanvas/shaders/include/adjustments.glsl"

// Brightness: the slider position 0.5 leaves colours unchanged.
layout(QV_COMPUTE_TEXTURE(0)) uniform texture2D inTexture;
layout(QV_COMPUTE_IMAGE(1)) uniform writeonly image2D outTexture;
layout(QV_COMPUTE_BUFFER(0), std430) readonly buffer Parameters { float value; } parameters;

void main() {
    ivec2 position = qvThreadPosition();
    if (qvOutside(position, textureSize(sampler2D(inTexture, qvFetchSampler), 0))) return;
    vec4 c = qvUnpremultiply(QV_FETCH(inTexture, position));
    imageStore(outTexture, position, qvPremultiply(qvBrightness(c.rgb, parameters.value), c.a));
}
