#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/kernel.glsl"

// compute_merge restricted to a region: texture 0 (the stroke) over texture 1 (the base), the stroke
// weighted by alpha, both premultiplied, into the pixels [origin, end) of image 2. Thread (0, 0) works on
// the origin.
layout(QV_COMPUTE_TEXTURE(0)) uniform texture2D stroke;
layout(QV_COMPUTE_TEXTURE(1)) uniform texture2D base;
layout(QV_COMPUTE_IMAGE(2)) uniform writeonly image2D outTexture;
layout(QV_COMPUTE_BUFFER(0), std430) readonly buffer Merge {
    float alpha;
    ivec2 origin;
    ivec2 end;
} merge;

void main() {
    ivec2 position = merge.origin + qvThreadPosition();
    ivec2 end = min(merge.end, textureSize(sampler2D(stroke, qvFetchSampler), 0));
    if (qvOutside(position, end)) return;
    vec4 s = QV_FETCH(stroke, position) * merge.alpha;
    vec4 b = QV_FETCH(base, position);
    imageStore(outTexture, position, s + b * (1.0 - s.a));
}
