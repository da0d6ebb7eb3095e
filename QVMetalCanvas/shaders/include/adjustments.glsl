// Colour adjustments on un-premultiplied colours. Slider positions are 0...1: brightness, contrast and
// saturation are neutral at 0.5, hue at 0 (a full turn at 1).
#ifndef QV_ENGINE_ADJUSTMENTS
#define QV_ENGINE_ADJUSTMENTS

vec3 qvBrightness(vec3 c, float v) { return c + (v - 0.5); }

vec3 qvContrast(vec3 c, float v) { return (c - 0.5) * exp2((v - 0.5) * 4.0) + 0.5; }

vec3 qvSaturation(vec3 c, float v) {
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    return mix(vec3(luma), c, v * 2.0);
}

// Rotation about the grey axis.
vec3 qvHue(vec3 c, float v) {
    float angle = v * 6.2831853;
    vec3 k = vec3(0.57735027);
    float cosA = cos(angle);
    return c * cosA + cross(k, c) * sin(angle) + k * dot(k, c) * (1.0 - cosA);
}

vec4 qvUnpremultiply(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : c; }
vec4 qvPremultiply(vec3 rgb, float a) { return vec4(clamp(rgb, 0.0, 1.0) * a, a); }

#endif
