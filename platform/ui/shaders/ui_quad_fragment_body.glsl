// The compositor's quad fragment function, compiled in variants: a software rasteriser runs every branch of
// a shader for every pixel, so quads without a content texture or a shape mask are drawn by variants that
// have no texture reads at all. Define UI_QUAD_CONTENT for images and glyphs, UI_QUAD_MASK for shape masks.
layout(QV_FRAGMENT_BUFFER(0), std430) readonly buffer Quads { UIQuad quads[]; } q;
layout(QV_FRAGMENT_TEXTURE(0)) uniform texture2D content;
layout(QV_FRAGMENT_TEXTURE(1)) uniform texture2D mask;
layout(QV_FRAGMENT_SAMPLER(0)) uniform sampler linearSampler;

layout(location = 0) in vec2 localPoint;
layout(location = 1) in vec2 targetPixel;
layout(location = 2) flat in int quadIndex;
layout(location = 3) flat in vec4 quadColor;
layout(location = 4) flat in vec4 quadBorderColor;
layout(location = 5) flat in vec4 quadParams;
layout(location = 6) flat in vec4 quadUV;
layout(location = 7) flat in vec4 quadFlags;
layout(location = 8) flat in vec2 quadSize;
layout(location = 0) out vec4 outColor;

// Signed distance to a rounded rectangle centred at the origin.
float roundedRectDistance(vec2 p, vec2 halfSize, float radius) {
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 d = abs(p) - halfSize + vec2(radius);
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - radius;
}

// Coverage of a distance field edge with a one-pixel antialiasing ramp.
float edgeCoverage(float distance, float pixelSize) {
    return clamp(0.5 - distance / max(pixelSize, 1e-4), 0.0, 1.0);
}

void main() {
    vec2 halfSize = quadSize * 0.5;
    vec2 p = localPoint - halfSize;
    // Points per target pixel along this quad (transforms included).
    float pixelSize = max(length(vec2(dFdx(localPoint.x), dFdy(localPoint.x))),
                          length(vec2(dFdx(localPoint.y), dFdy(localPoint.y))));
    float radius = quadParams.x;
    float borderWidth = quadParams.y;
    int kind = int(quadParams.z + 0.5);

    // Shadows and fills share the distance to their rounded rectangle (a software rasteriser runs both).
    float outerDistance = roundedRectDistance(p, halfSize, radius);
    vec4 color;
    if (kind == UI_KIND_SHADOW) {
        // A Gaussian-ish falloff of the rounded rectangle's distance over the blur radius.
        float blur = max(quadParams.w, pixelSize);
        float t = clamp(outerDistance / blur, -1.0, 1.0);
        color = quadColor * (1.0 - smoothstep(-1.0, 1.0, t));
    } else if (kind == UI_KIND_FILL) {
        color = quadColor;
        // Rectangles without rounding or border are inside everywhere but their outer pixel of slack.
        float inside = edgeCoverage(outerDistance, pixelSize);
        if (borderWidth > 0.0) {
            float innerDist = roundedRectDistance(p, halfSize - vec2(borderWidth), max(radius - borderWidth, 0.0));
            float borderAmount = 1.0 - edgeCoverage(innerDist, pixelSize);
            color = quadBorderColor * borderAmount + color * (1.0 - quadBorderColor.a * borderAmount);
        }
        color *= inside;
    } else {
#ifdef UI_QUAD_CONTENT
        vec2 t = localPoint / max(quadSize, vec2(1e-4));
        vec4 texel = texture(sampler2D(content, linearSampler), mix(quadUV.xy, quadUV.zw, t));
        if (kind == UI_KIND_TEXTURE) color = texel * quadColor;
        else if (kind == UI_KIND_COVERAGE) color = quadColor * texel.r;
        else color = quadColor * texel.a;
#else
        color = vec4(0.0);
#endif
    }

    int clipCount = int(quadFlags.x + 0.5);
    for (int i = 0; i < clipCount && i < UI_MAX_CLIPS; ++i) {
        UIClip c = q.quads[quadIndex].clips[i];
        vec2 cp = vec2(c.m.x * targetPixel.x + c.m.z * targetPixel.y + c.tHalf.x,
                       c.m.y * targetPixel.x + c.m.w * targetPixel.y + c.tHalf.y);
        float clipPixel = length(vec2(c.m.x, c.m.y));
        color *= edgeCoverage(roundedRectDistance(cp, c.tHalf.zw, c.radius.x), clipPixel);
    }
#ifdef UI_QUAD_MASK
    if (quadFlags.y > 0.5) {
        vec4 mm = q.quads[quadIndex].maskM;
        vec4 mt = q.quads[quadIndex].maskT;
        vec2 muv = vec2(mm.x * targetPixel.x + mm.z * targetPixel.y + mt.x, mm.y * targetPixel.x + mm.w * targetPixel.y + mt.y);
        float m = (muv.x < 0.0 || muv.y < 0.0 || muv.x > 1.0 || muv.y > 1.0) ? 0.0
                                                                             : texture(sampler2D(mask, linearSampler), muv).a;
        color *= m;
    }
#endif
    outColor = color;
}
