// One compositor quad: a rectangle in a view's local points, placed in the target by an affine transform,
// drawn as a rounded rectangle with a border, an image, glyph coverage or a soft shadow, and clipped by up
// to four rounded rectangles of ancestors plus an optional mask texture.
#ifndef UI_QUAD_COMMON_GLSL
#define UI_QUAD_COMMON_GLSL

#define UI_KIND_FILL 0
#define UI_KIND_TEXTURE 1
#define UI_KIND_COVERAGE 2
#define UI_KIND_TEMPLATE 3
#define UI_KIND_SHADOW 4
#define UI_MAX_CLIPS 4

struct UIClip {
    vec4 m;      // a b c d: target pixels -> clip-local points (centred on the clip rectangle)
    vec4 tHalf;  // tx ty, half width, half height
    vec4 radius; // x: corner radius
};

struct UIQuad {
    vec4 xform;       // a b c d: local points -> target pixels
    vec4 translation; // tx ty, width, height (the local rectangle is (0,0)-(width,height))
    vec4 color;       // premultiplied fill, or the multiplier of a texture
    vec4 borderColor; // premultiplied
    vec4 params;      // corner radius, border width, kind, shadow blur (points)
    vec4 uvRect;      // u0 v0 u1 v1
    vec4 flags;       // clip count, has mask, margin (points the quad extends beyond the rectangle), frame inset
    vec4 maskM;       // a b c d: target pixels -> mask uv
    vec4 maskT;       // tx ty
    UIClip clips[UI_MAX_CLIPS];
};

#endif
