// Displacement of a layer picture by its map, looping with the phase in [0, 1).
// The map holds the flow direction, a unit vector (x, y) in texture space (y down), as 0.5 + 0.5 * (x, y)
// in red and green, and the stillness (1 - strength) in blue, so its opaque white base means "no motion".
#ifndef QV_ENGINE_DISPLACE
#define QV_ENGINE_DISPLACE

// The longest flow over one loop, in texture coordinates.
const float kQvMaxFlow = 0.08;
// Flow components are whole numbers of steps of kQvMaxFlow / kQvFlowSteps (about a 25th of a pixel across
// 1080 texels), so that a stored displacement field holds them exactly (see displace_field.glsl).
const float kQvFlowSteps = 2047.0;

// The flow of a map colour in steps, each component a whole number in [-kQvFlowSteps, kQvFlowSteps].
vec2 qvFlowSteps(vec3 map) {
    vec2 direction = map.rg * 2.0 - 1.0;
    float strength = clamp(1.0 - map.b, 0.0, 1.0);
    return round(clamp(direction * strength, -1.0, 1.0) * kQvFlowSteps);
}

vec2 qvFlowOfSteps(vec2 steps) { return steps * (kQvMaxFlow / kQvFlowSteps); }

vec2 qvFlow(vec3 map) { return qvFlowOfSteps(qvFlowSteps(map)); }

// Two copies of the picture flow along the map half a loop apart and cross-fade, each fading out while it
// jumps back, so the motion loops without a seam. At phase 0 the visible copy is undisplaced.
vec4 qvDisplacedColor(texture2D image, sampler imageSampler, vec2 uv, vec2 flow, float phase) {
    float t1 = fract(phase);
    float t2 = fract(phase + 0.5);
    vec4 c1 = textureLod(sampler2D(image, imageSampler), uv - flow * (t1 - 0.5), 0.0);
    vec4 c2 = textureLod(sampler2D(image, imageSampler), uv - flow * (t2 - 0.5), 0.0);
    float w1 = 1.0 - abs(2.0 * t1 - 1.0);
    return c1 * w1 + c2 * (1.0 - w1);
}

#endif
