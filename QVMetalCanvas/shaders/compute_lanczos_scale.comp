#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

QV_KERNEL_LOCAL_SIZE;

// One axis of a separable Lanczos resampling (three lobes) of premultiplied colour. Output pixel o samples
// the source around (o + 0.5) / scale - 0.5 along the axis; when shrinking, the kernel widens by 1 / scale
// so the result is antialiased. Taps past an edge take the edge pixel. The weights are normalised, so a flat
// picture stays flat. The last pass clamps alpha to 0...1 and colour to 0...alpha.
layout(QV_COMPUTE_TEXTURE(0)) uniform texture2D source;
layout(QV_COMPUTE_IMAGE(1)) uniform writeonly image2D destination;
layout(QV_COMPUTE_BUFFER(0), std430) readonly buffer Parameters {
    float scale;
    int axis; // 0 horizontal, 1 vertical
    int clampToAlpha;
    int unused;
} parameters;

const float kLobes = 3.0;
const float kPi = 3.14159265358979;

float sinc(float x) {
    if (x == 0.0) return 1.0;
    float px = kPi * x;
    return sin(px) / px;
}

float lanczos(float x) { return abs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0; }

void main() {
    ivec2 position = ivec2(gl_GlobalInvocationID.xy);
    ivec2 destinationSize = imageSize(destination);
    if (any(greaterThanEqual(position, destinationSize))) return;
    ivec2 sourceSize = textureSize(sampler2D(source, qvFetchSampler), 0);

    bool horizontal = parameters.axis == 0;
    int o = horizontal ? position.x : position.y;
    int count = horizontal ? sourceSize.x : sourceSize.y;
    float scale = parameters.scale;
    float stretch = min(1.0, scale);
    float support = kLobes / stretch;
    float centre = (float(o) + 0.5) / scale - 0.5;

    vec4 sum = vec4(0.0);
    float total = 0.0;
    int first = int(floor(centre - support)) + 1;
    int last = int(floor(centre + support));
    for (int j = first; j <= last; ++j) {
        float w = lanczos((float(j) - centre) * stretch);
        if (w == 0.0) continue;
        int k = clamp(j, 0, count - 1);
        ivec2 at = horizontal ? ivec2(k, position.y) : ivec2(position.x, k);
        sum += w * QV_FETCH(source, at);
        total += w;
    }
    vec4 result;
    if (total == 0.0) {
        int k = clamp(int(round(centre)), 0, count - 1);
        ivec2 at = horizontal ? ivec2(k, position.y) : ivec2(position.x, k);
        result = QV_FETCH(source, at);
    } else {
        result = sum / total;
    }
    if (parameters.clampToAlpha != 0) {
        result.a = clamp(result.a, 0.0, 1.0);
        result.rgb = clamp(result.rgb, vec3(0.0), vec3(result.a));
    }
    imageStore(destination, position, result);
}
