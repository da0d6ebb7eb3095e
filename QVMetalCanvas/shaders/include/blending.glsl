// Blending modes of the quad fragment functions. The raw mode numbers are the engine's blending modes.
// Every formula is the separable one of image editors, applied to un-premultiplied colours; divisions are
// guarded so that no NaN or infinity reaches a pixel.

#ifndef QV_ENGINE_BLENDING
#define QV_ENGINE_BLENDING

float qvColorDodge(float b, float s) {
    if (b <= 0.0) return 0.0;
    if (s >= 1.0) return 1.0;
    return min(1.0, b / (1.0 - s));
}

float qvColorBurn(float b, float s) {
    if (b >= 1.0) return 1.0;
    if (s <= 0.0) return 0.0;
    return 1.0 - min(1.0, (1.0 - b) / s);
}

float qvSoftLight(float b, float s) {
    if (s <= 0.5) return b - (1.0 - 2.0 * s) * b * (1.0 - b);
    float d = b <= 0.25 ? ((16.0 * b - 12.0) * b + 4.0) * b : sqrt(b);
    return b + (2.0 * s - 1.0) * (d - b);
}

float qvVividLight(float b, float s) {
    return s <= 0.5 ? qvColorBurn(b, 2.0 * s) : qvColorDodge(b, 2.0 * (s - 0.5));
}

float qvBlendChannel(int mode, float b, float s) {
    switch (mode) {
    case 1: return qvSoftLight(b, s);
    case 2: return b <= 0.5 ? 2.0 * s * b : 1.0 - 2.0 * (1.0 - s) * (1.0 - b);
    case 3: return b + s - b * s;
    case 4: return max(b, s);
    case 5: return max(0.0, b + s - 1.0);
    case 6: return qvColorBurn(b, s);
    case 7: return b * s;
    case 8: return min(b, s);
    case 9: return qvColorDodge(b, s);
    case 10: return qvVividLight(b, s);
    case 11: return s <= 0.5 ? min(b, 2.0 * s) : max(b, 2.0 * s - 1.0);
    case 12: return b + s >= 1.0 ? 1.0 : 0.0;
    default: return s;
    }
}

// source and destination are premultiplied. The result is premultiplied and meant for the pipeline's
// source-over step (one, one minus source alpha), which adds destination * (1 - source alpha).
vec4 qvBlend(int mode, vec4 source, vec4 destination) {
    if (mode == 0 || source.a <= 0.0) return source;
    vec3 s = source.rgb / source.a;
    vec3 b = destination.a > 0.0 ? destination.rgb / destination.a : vec3(0.0);
    vec3 blended = clamp(vec3(qvBlendChannel(mode, b.r, s.r), qvBlendChannel(mode, b.g, s.g),
                              qvBlendChannel(mode, b.b, s.b)), 0.0, 1.0);
    vec3 mixed = (1.0 - destination.a) * s + destination.a * blended;
    return vec4(mixed * source.a, source.a);
}

#endif
