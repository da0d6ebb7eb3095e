// Shared declarations of the quad shaders: the vertex record, the per-draw vertex constants and the
// blending record, at the engine's binding indices.
#ifndef QV_ENGINE_QUAD
#define QV_ENGINE_QUAD

struct Vertex {
    vec2 position;
    vec2 texturePosition;
    vec4 color;
};

#if defined(QV_STAGE_VERTEX)
layout(QV_VERTEX_BUFFER(0), std430) readonly buffer Vertices { Vertex v[]; } vertices;
layout(QV_VERTEX_BUFFER(1), std430) readonly buffer TargetSize { vec2 size; } targetSize;

// Viewport pixel (0, 0) is the top-left corner of the target and (width, height) the bottom-right one.
vec4 qvClipPosition(vec3 p) {
    vec2 size = targetSize.size;
    return vec4(2.0 * p.x / size.x - 1.0, 1.0 - 2.0 * p.y / size.y, 0.0, 1.0);
}
#endif

#if defined(QV_STAGE_FRAGMENT)
// Textures are read at level 0: they have no mipmaps, and image nodes bind samplers whose minification
// and magnification filters agree (chosen per draw from the quad's scale), so measuring a level of detail
// per pixel would change nothing and cost much on a processor.

// alpha at byte 0, the signed 16-bit mode at byte 4, the premultiplied flag at byte 6.
layout(QV_FRAGMENT_BUFFER(0), std430) readonly buffer FragmentBlending {
    float alpha;
    uint packedModeAndFlag;
} fragmentBlending;

int qvBlendingMode() { return bitfieldExtract(int(fragmentBlending.packedModeAndFlag), 0, 16); }
bool qvPremultipliedAlpha() { return ((fragmentBlending.packedModeAndFlag >> 16) & 0xFFu) != 0u; }

// Masks are stored without alpha: white shows, black hides, so the coverage comes from the colour channels.
float qvMaskCoverage(vec3 mask) { return clamp(dot(mask, vec3(1.0 / 3.0)), 0.0, 1.0); }

// Applies the premultiplied flag and the opacity to a sampled or interpolated colour.
vec4 qvSourceColor(vec4 color) {
    if (!qvPremultipliedAlpha()) {
        color.rgb *= color.a;
    }
    return color * fragmentBlending.alpha;
}
#endif

#endif
