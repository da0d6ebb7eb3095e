/*
 * Copies from a quad its world matrix, viewport, per-vertex positions, texture positions and
 * colours, together with the target size, into a comparable value.
 */
#include "QVMetalCanvas/QuadPlacement.h"

#include "QVMetalCanvas/RenderQuad.h"

QuadPlacement QuadPlacement::of(const RenderQuad& quad, float2 target) {
    QuadPlacement placement;
    placement.world = quad.anchoredTransform();
    placement.viewport = quad.viewportPixelSize;
    // Copies by index, so quad.vertices must hold at most four entries, the size of the arrays.
    for (size_t i = 0; i < quad.vertices.size(); ++i) {
        placement.positions[i] = quad.vertices[i].position;
        placement.texturePositions[i] = quad.vertices[i].texturePosition;
        placement.colors[i] = quad.vertices[i].color;
    }
    placement.target = target;
    return placement;
}
