#include "QVMetalCanvas/TextureFiltering.h"

#include <gtest/gtest.h>

namespace {

// Which filter a whole quad's texture gets: minified means more than one texel per target pixel along a
// screen axis. Each case states its texels per target pixel along the worse axis.
TEST(QVMetalCanvasTextureFiltering, MinifiedWhenMoreThanOneTexelFallsOnATargetPixel) {
    const float2 viewport{100, 200};
    struct Case {
        const char* what;
        float3x3 world;
        float2 texelsPerLocalPixel;
        float2 target;
        bool minified;
    };
    const Case cases[] = {
        {"one texel per pixel", float3x3Identity(), {1, 1}, viewport, false},
        {"the quad shrunk to half: 2", float3x3Scale(0.5f, 0.5f), {1, 1}, viewport, true},
        {"the quad doubled: 0.5", float3x3Scale(2, 2), {1, 1}, viewport, false},
        {"a texture twice as wide as its quad: 2 along x", float3x3Identity(), {2, 1}, viewport, true},
        {"a target at half the viewport: 2", float3x3Identity(), {1, 1}, {50, 100}, true},
        {"a target at twice the viewport: 0.5", float3x3Identity(), {1, 1}, {200, 400}, false},
        {"a turn keeps lengths: 1", float3x3RotationDegrees(30), {1, 1}, viewport, false},
        {"a turned quad at 0.8 scale: 1.25", float3x3RotationDegrees(30) * float3x3Scale(0.8f, 0.8f), {1, 1},
         viewport, true},
        {"squeezed along y only: 2 along y", float3x3Scale(1, 0.5f), {1, 1}, viewport, true},
        {"a translation changes nothing: 0.5", float3x3Translation(37, -12) * float3x3Scale(2, 2), {1, 1},
         viewport, false},
        {"a quad collapsed to a line", float3x3Scale(1, 0), {1, 1}, viewport, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textureMinifies(c.world, c.texelsPerLocalPixel, viewport, c.target), c.minified) << c.what;
    }
}

} // namespace
