// The displacement field of a layer: per target pixel, the flow its map gives and the share of the pixel
// the layer covers (mask times edge coverage). Neither changes while the layer, its map and its mask stay
// put, so it is worked out once and read back with one fetch per pixel while only the phase moves.
// It is stored as one 32-bit unsigned integer per pixel, which a processor fetches and unpacks fastest:
// the flow's steps (see displace.glsl) offset by kQvFlowSteps, x in bits 20-31 and y in bits 8-19, so the
// flow comes back exactly as the direct shaders work it out, and the coverage in the 8 bits at the bottom.
#ifndef QV_ENGINE_DISPLACE_FIELD
#define QV_ENGINE_DISPLACE_FIELD

uint qvEncodeDisplaceField(vec3 map, float coverage) {
    uvec2 q = uvec2(qvFlowSteps(map) + kQvFlowSteps);
    uint c = uint(round(clamp(coverage, 0.0, 1.0) * 255.0));
    return (q.x << 20u) | (q.y << 8u) | c;
}

// The flow (x, y) and the coverage (z) of a stored field value.
vec3 qvDecodeDisplaceField(uint stored) {
    ivec3 q = ivec3(stored >> 20u, (stored >> 8u) & 0xFFFu, stored & 0xFFu);
    return vec3(qvFlowOfSteps(vec2(q.xy) - kQvFlowSteps), float(q.z) * (1.0 / 255.0));
}

#endif
