#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "platform/ui/shaders/ui_quad_common.glsl"
// Fills, borders and shadows without a shape mask.
#include "platform/ui/shaders/ui_quad_fragment_body.glsl"
