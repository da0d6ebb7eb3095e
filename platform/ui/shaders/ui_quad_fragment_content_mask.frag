#version 450
#extension GL_GOOGLE_include_directive : require
#include "platform/gpu/shaders/bindings.glsl"
#include "platform/ui/shaders/ui_quad_common.glsl"
// Images and glyphs under a shape mask.
#define UI_QUAD_CONTENT
#define UI_QUAD_MASK
#include "platform/ui/shaders/ui_quad_fragment_body.glsl"
