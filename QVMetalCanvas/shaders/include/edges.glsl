// Smooth quad edges on a single-sampled target. The vertex stage pushes the quad's corners a pixel and a
// half outwards, so every pixel an edge crosses is shaded, and hands on each pixel's distance to the four
// edges in target pixels (an affine placement keeps them linear across the quad, so interpolation gives
// them exactly); the fragment stage fades each pixel by the share of it that lies inside. Without
// smoothing the distances are far beyond any pixel and every pixel counts as fully covered.
#ifndef QV_ENGINE_EDGES
#define QV_ENGINE_EDGES

const float kQvNoEdge = 1.0e6;

#if defined(QV_STAGE_VERTEX)
// Vertex bytes 4: target pixels per viewport pixel along x and y, and 1 to smooth or 0 not to.
layout(QV_VERTEX_BUFFER(4), std430) readonly buffer EdgeSmoothing {
    vec2 targetPixelsPerViewportPixel;
    float enabled;
} edgeSmoothing;

struct QvEdgeVertex {
    vec2 position;
    vec2 texturePosition;
    // Target pixels to the left, right, top and bottom edges (local x = first, x = opposite, and so on).
    vec4 edgeDistances;
};

// The corner `v` of the quad spanning corners `first` and `opposite`, placed in the viewport by `world`.
QvEdgeVertex qvSmoothEdgeVertex(Vertex v, Vertex first, Vertex opposite, mat3 world) {
    vec2 span = opposite.position - first.position;
    QvEdgeVertex result = QvEdgeVertex(v.position, v.texturePosition, vec4(kQvNoEdge));
    vec2 k = edgeSmoothing.targetPixelsPerViewportPixel;
    // The quad's local axes in target pixels.
    vec2 axisX = (world * vec3(1.0, 0.0, 0.0)).xy * k;
    vec2 axisY = (world * vec3(0.0, 1.0, 0.0)).xy * k;
    float area = abs(axisX.x * axisY.y - axisX.y * axisY.x);
    if (edgeSmoothing.enabled <= 0.0 || span.x == 0.0 || span.y == 0.0 || area < 1e-12) {
        return result;
    }
    // Target pixels across the quad per local pixel: from one edge to the opposite one, square to them.
    vec2 across = vec2(area / length(axisY), area / length(axisX));
    vec2 outwards = sign(v.position - 0.5 * (first.position + opposite.position)) * (1.5 / across);
    vec2 texturePerLocal = (opposite.texturePosition - first.texturePosition) / span;
    result.position = v.position + outwards;
    result.texturePosition = v.texturePosition + outwards * texturePerLocal;
    vec2 fraction = (result.position - first.position) / span;
    vec2 width = abs(span) * across;
    result.edgeDistances = vec4(fraction.x * width.x, (1.0 - fraction.x) * width.x, fraction.y * width.y,
                                (1.0 - fraction.y) * width.y);
    return result;
}
#endif

#if defined(QV_STAGE_FRAGMENT)
float qvEdgeCoverage(vec4 edgeDistances) {
    vec2 inside = min(edgeDistances.xz, edgeDistances.yw);
    vec2 covered = clamp(inside + 0.5, 0.0, 1.0);
    return covered.x * covered.y;
}
#endif

#endif
