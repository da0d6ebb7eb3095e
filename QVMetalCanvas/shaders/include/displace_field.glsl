// The displacement field of a layer: per target pixel, the flow its map gives and the share of the pixel
// the layer covers (mask times edge coverage). Neither changes while the layer, its map and its mask stay
// put, so it is worked out once and read back with one fetch per pixel while only the phase moves.
// It is stored as one 32-bit unsigned integer per pixel, which a processor fetches and unpacks fastest:
// each flow component as a 12-bit whole number of steps of kQvMaxFlow / 2047 offset by 2047 (so zero flow
// is exact), x in bits 20-31 and y in bits 8-19, and the coverage in 8 bits at the bottom.
#ifndef QV_ENGINE_DISPLACE_FIELD
#define QV_ENGINE_DISPLACE_FIELD

const float kQvFieldSteps = 2047.0;

uint qvEncodeDisplaceField(vec2 flow, float coverage) {
    uvec2 q = uvec2(round(clamp(flow / kQvMaxFlow, -1.0, 1.0) * kQvFieldSteps) + kQvFieldSteps);
    uint c = uint(round(clamp(coverage, 0.0, 1.0) * 255.0));
    return (q.x << 20u) | (q.y << 8u) | c;
}

// The flow (x, y) and the coverage (z) of a stored field value.
vec3 qvDecodeDisplaceField(uint stored) {
    ivec3 q = ivec3(stored >> 20u, (stored >> 8u) & 0xFFFu, stored & 0xFFu);
    return vec3((vec2(q.xy) - kQvFieldSteps) * (kQvMaxFlow / kQvFieldSteps), float(q.z) * (1.0 / 255.0));
}

#endif
