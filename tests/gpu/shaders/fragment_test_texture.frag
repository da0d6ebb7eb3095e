#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D image;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler imageSampler;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 result;

void main() { result = texture(sampler2D(image, imageSampler), uv); }
