#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"

// Texture 0 pixel for pixel, as it is: its pixel (x, y) goes to target pixel (x, y).
layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D source;

layout(location = 0) out vec4 outColor;

void main() { outColor = QV_FETCH(source, gl_FragCoord.xy); }
