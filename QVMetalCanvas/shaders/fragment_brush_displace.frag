#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "QVMetalCanvas/shaders/include/quad.glsl"

// Writes a stamp's flow record into the stroke texture, premultiplied by the brush disc's coverage and
// the stamp opacity. The stamp's direction d in [0, 1) stands for the angle d * 2pi - pi measured from +y
// towards +x (the two-argument arctangent of the step's x over its y), so the flow vector is
// (sin, cos) of it. Drawing stores that vector and the strength (see displace.glsl); erasing stores white,
// the "no motion" value.
layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D brush;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler brushSampler;

layout(location = 0) in vec2 texturePosition;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 outColor;

void main() {
    float coverage = texture(sampler2D(brush, brushSampler), texturePosition).a * fragmentBlending.alpha;
    float angle = color.x * 6.283185 - 3.1415925;
    vec3 record = color.y > 0.5 ? vec3(0.5 + 0.5 * sin(angle), 0.5 + 0.5 * cos(angle), 1.0 - color.z) : vec3(1.0);
    outColor = vec4(record * coverage, coverage);
}
