#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

// One direction of a separable Gaussian blur over premultiplied colour. Reads `source` from `offset`
// (clamped to its edges), writes a `size` region of `target`, and on the second pass lays the tint over the
// result (source-over with premultiplied tint).
QV_KERNEL_LOCAL_SIZE;

layout(QV_COMPUTE_TEXTURE(0)) uniform texture2D source;
layout(QV_COMPUTE_IMAGE(1)) uniform writeonly image2D target;
layout(QV_COMPUTE_BUFFER(0), std430) readonly buffer Parameters {
    ivec4 offsetAndSize;   // xy: where the region starts in source; zw: region size
    ivec4 directionRadius; // xy: step direction; z: radius in pixels; w: 1 to apply the tint
    vec4 sigma;            // x: standard deviation in pixels
    vec4 tint;             // premultiplied
} parameters;

void main() {
    ivec2 position = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(position, parameters.offsetAndSize.zw))) return;
    ivec2 sourceSize = textureSize(sampler2D(source, qvFetchSampler), 0);
    ivec2 direction = parameters.directionRadius.xy;
    int radius = parameters.directionRadius.z;
    float s = max(parameters.sigma.x, 1e-3);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        float w = exp(-float(i * i) / (2.0 * s * s));
        ivec2 at = clamp(position + parameters.offsetAndSize.xy + direction * i, ivec2(0), sourceSize - 1);
        sum += w * QV_FETCH(source, at);
        weights += w;
    }
    vec4 colour = sum / weights;
    if (parameters.directionRadius.w != 0) colour = colour * (1.0 - parameters.tint.a) + parameters.tint;
    imageStore(target, position, colour);
}
