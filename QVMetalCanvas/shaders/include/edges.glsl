// Smooth quad edges on a single-sampled target. The vertex stage pushes the quad's corners a pixel and a
// half outwards, so every pixel an edge crosses is shaded, and hands on the position across the quad
// (0 ... 1 inside, beyond it in the added rim); the fragment stage fades each pixel by the share of it
// that lies inside, measured per axis from that position's change per pixel. Without smoothing the
// position is a constant 0.5 and every pixel counts as fully covered.
#ifndef QV_ENGINE_EDGES
#define QV_ENGINE_EDGES

#if defined(QV_STAGE_VERTEX)
// Vertex bytes 4: target pixels per viewport pixel along x and y, and 1 to smooth or 0 not to.
layout(QV_VERTEX_BUFFER(4), std430) readonly buffer EdgeSmoothing {
    vec2 targetPixelsPerViewportPixel;
    float enabled;
} edgeSmoothing;

struct QvEdgeVertex {
    vec2 position;
    vec2 texturePosition;
    vec2 edgePosition;
};

// The corner `v` of the quad spanning corners `first` and `opposite`, placed in the viewport by `world`.
QvEdgeVertex qvSmoothEdgeVertex(Vertex v, Vertex first, Vertex opposite, mat3 world) {
    vec2 span = opposite.position - first.position;
    QvEdgeVertex result = QvEdgeVertex(v.position, v.texturePosition, vec2(0.5));
    if (edgeSmoothing.enabled <= 0.0 || span.x == 0.0 || span.y == 0.0) {
        return result;
    }
    vec2 k = edgeSmoothing.targetPixelsPerViewportPixel;
    // Target pixels per local pixel along each of the quad's axes.
    float alongX = length((world * vec3(1.0, 0.0, 0.0)).xy * k);
    float alongY = length((world * vec3(0.0, 1.0, 0.0)).xy * k);
    vec2 rim = 1.5 / max(vec2(alongX, alongY), vec2(1e-6));
    vec2 outwards = sign(v.position - 0.5 * (first.position + opposite.position)) * rim;
    vec2 texturePerLocal = (opposite.texturePosition - first.texturePosition) / span;
    result.position = v.position + outwards;
    result.texturePosition = v.texturePosition + outwards * texturePerLocal;
    result.edgePosition = (result.position - first.position) / span;
    return result;
}
#endif

#if defined(QV_STAGE_FRAGMENT)
float qvEdgeCoverage(vec2 edgePosition) {
    vec2 perPixel = vec2(length(vec2(dFdx(edgePosition.x), dFdy(edgePosition.x))),
                         length(vec2(dFdx(edgePosition.y), dFdy(edgePosition.y))));
    vec2 inside = min(edgePosition, 1.0 - edgePosition) / max(perPixel, vec2(1e-8));
    vec2 covered = clamp(inside + 0.5, 0.0, 1.0);
    return covered.x * covered.y;
}
#endif

#endif
