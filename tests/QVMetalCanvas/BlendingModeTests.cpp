/*
 * Renders each blend mode on the GPU and compares the result with fixed expected pixels. The nine
 * backdrop/source pairs become two one-row images, with one pixel per pair. For every mode, the
 * source image is drawn over the backdrop image with that mode and opacity. The row read back from
 * the target is then compared with the mode's nine expected pixels, allowing one channel level
 * either way.
 */
#include "GpuTestSupport.h"

#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace gpu = quorbel::gpu;
using enginetest::GpuTest;

namespace {

using Rgba = std::array<uint8_t, 4>;

// One test pixel: the backdrop is drawn first and the source over it, both as premultiplied RGBA
// bytes.
struct PixelPair {
    Rgba backdrop;
    Rgba source;
};

// Expected pixels for one mode, in kPairs order, rendered with the source layer's alpha set to
// opacity.
struct ModeAnswers {
    KRBlendingMode mode;
    float opacity;
    std::array<Rgba, 9> expected;
};

// Known answers worked out independently of the shaders, from the published separable blend-mode
// definitions and source-over compositing (see tools/blend_known_answers.py for the definitions used).
// Each pair's channels reach a different branch of the formulas (the guarded divisions at 0 and 1, both
// halves of overlay, soft light, vivid and pin light, hard mix on both sides of its threshold), a
// translucent backdrop or source, and a transparent backdrop.
// Premultiplied RGBA bytes, as printed by tools/blend_known_answers.py.
// clang-format off
const std::array<PixelPair, 9> kPairs{{
    {{0, 255, 51, 255}, {230, 25, 255, 255}},
    {{51, 179, 179, 255}, {217, 204, 102, 255}},
    {{102, 230, 25, 255}, {166, 38, 38, 255}},
    {{204, 60, 153, 255}, {230, 217, 115, 255}},
    {{0, 255, 179, 255}, {0, 255, 0, 255}},
    {{41, 143, 184, 204}, {166, 38, 51, 255}},
    {{179, 51, 102, 255}, {23, 138, 138, 153}},
    {{184, 20, 143, 204}, {23, 100, 31, 153}},
    {{0, 0, 0, 0}, {204, 77, 25, 255}},
}};
// One row per tested mode, with opacity alternating between 1 and 0.7. In normal mode at opacity 1
// the result is plain source-over: pair 6 (source alpha 153) gives red 23 + 179 × (1 − 153/255) ≈
// 94.6, stored as 95. Pair 8 has a transparent backdrop, so every mode yields the source scaled by
// opacity: red 204 × 0.7 ≈ 143 and alpha 255 × 0.7 ≈ 179 in every 0.7 row.
const std::array<ModeAnswers, 13> kAnswers{{
    {KRBlendingMode::normal, 1.0f, {{{230, 25, 255, 255}, {217, 204, 102, 255}, {166, 38, 38, 255}, {230, 217, 115, 255}, {0, 255, 0, 255}, {166, 38, 51, 255}, {95, 158, 179, 255}, {97, 108, 88, 235}, {204, 77, 25, 255}}}},
    {KRBlendingMode::soflight, 0.7f, {{{0, 255, 95, 255}, {82, 194, 172, 255}, {115, 219, 14, 255}, {218, 91, 149, 255}, {0, 255, 142, 255}, {75, 127, 184, 240}, {163, 72, 122, 255}, {182, 39, 137, 225}, {143, 54, 17, 179}}}},
    {KRBlendingMode::overlay, 1.0f, {{{0, 255, 102, 255}, {87, 225, 164, 255}, {133, 212, 7, 255}, {245, 102, 143, 255}, {0, 255, 103, 255}, {87, 108, 182, 255}, {147, 76, 151, 255}, {180, 44, 127, 235}, {204, 77, 25, 255}}}},
    {KRBlendingMode::screen, 0.7f, {{{161, 255, 194, 255}, {173, 222, 200, 255}, {172, 233, 49, 255}, {236, 176, 185, 255}, {0, 255, 179, 255}, {139, 155, 194, 240}, {184, 128, 160, 255}, {188, 85, 153, 225}, {143, 54, 17, 179}}}},
    {KRBlendingMode::lighten, 1.0f, {{{230, 255, 255, 255}, {217, 204, 179, 255}, {166, 230, 38, 255}, {230, 217, 153, 255}, {0, 255, 179, 255}, {166, 151, 194, 255}, {179, 158, 179, 255}, {189, 108, 149, 235}, {204, 77, 25, 255}}}},
    {KRBlendingMode::linearBurn, 0.7f, {{{0, 94, 51, 255}, {24, 143, 72, 255}, {40, 78, 8, 255}, {187, 33, 55, 255}, {0, 255, 54, 255}, {36, 48, 77, 240}, {104, 41, 92, 255}, {114, 26, 87, 225}, {143, 54, 17, 179}}}},
    {KRBlendingMode::colorBurn, 1.0f, {{{0, 255, 51, 255}, {15, 160, 65, 255}, {20, 87, 0, 255}, {198, 26, 29, 255}, {0, 255, 0, 255}, {33, 8, 114, 255}, {72, 38, 92, 255}, {121, 28, 63, 235}, {204, 77, 25, 255}}}},
    {KRBlendingMode::multiply, 0.7f, {{{0, 94, 51, 255}, {46, 154, 104, 255}, {77, 93, 10, 255}, {190, 54, 94, 255}, {0, 255, 54, 255}, {54, 63, 88, 240}, {115, 49, 98, 255}, {122, 31, 99, 225}, {143, 54, 17, 179}}}},
    {KRBlendingMode::darken, 1.0f, {{{0, 25, 51, 255}, {51, 179, 102, 255}, {102, 38, 25, 255}, {204, 60, 115, 255}, {0, 255, 0, 255}, {74, 38, 51, 255}, {95, 51, 102, 255}, {97, 40, 88, 235}, {204, 77, 25, 255}}}},
    {KRBlendingMode::colorDodge, 0.7f, {{{0, 255, 194, 255}, {194, 232, 232, 255}, {209, 248, 28, 255}, {240, 196, 224, 255}, {0, 255, 179, 255}, {118, 166, 205, 240}, {192, 137, 166, 255}, {196, 50, 163, 225}, {143, 54, 17, 179}}}},
    {KRBlendingMode::vividLight, 1.0f, {{{0, 255, 255, 255}, {171, 255, 160, 255}, {146, 171, 0, 255}, {255, 201, 142, 255}, {0, 255, 0, 255}, {92, 8, 164, 255}, {73, 173, 194, 255}, {161, 45, 95, 235}, {204, 77, 25, 255}}}},
    {KRBlendingMode::pinLight, 0.7f, {{{144, 112, 194, 255}, {141, 179, 179, 255}, {102, 122, 25, 255}, {205, 143, 153, 255}, {0, 255, 54, 255}, {79, 91, 119, 240}, {136, 116, 145, 255}, {136, 52, 122, 225}, {143, 54, 17, 179}}}},
    {KRBlendingMode::hardMix, 1.0f, {{{0, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}, {0, 255, 0, 255}, {33, 8, 214, 255}, {72, 173, 194, 255}, {201, 28, 63, 235}, {204, 77, 25, 255}}}},
}};
// clang-format on

class QVMetalCanvasBlendingModeTest : public GpuTest {};

TEST_F(QVMetalCanvasBlendingModeTest, EachModeGivesTheKnownPixels) {
    // One pixel per pair; the viewport and the target are both n × 1, so readback pixel i belongs
    // to pair i.
    const int n = static_cast<int>(kPairs.size());
    std::vector<std::array<uint8_t, 4>> backdrop, source;
    for (const PixelPair& pair : kPairs) {
        backdrop.push_back(pair.backdrop);
        source.push_back(pair.source);
    }
    // Each mode builds its own root, images and target, so every mode's readback stands apart from
    // the others.
    for (const ModeAnswers& answers : kAnswers) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(answers.mode));
        auto root = std::make_shared<RenderNode>(context.get());
        root->viewportPixelSize = {static_cast<float>(n), 1};
        auto below = std::make_shared<RenderImage>(KRImage::make(
            context.get(), enginetest::makeImage(n, 1, backdrop), gpu::TextureUsage::unknown, true));
        auto above = std::make_shared<RenderImage>(KRImage::make(
            context.get(), enginetest::makeImage(n, 1, source), gpu::TextureUsage::unknown, true));
        // Only the upper image gets the mode and opacity under test; the lower one is left as
        // created.
        above->setBlendingMode(answers.mode);
        above->setAlpha(answers.opacity);
        // Children draw in insertion order, so below lays down the backdrop before above blends
        // onto it; the normal-mode row equals plain source-over, which bears this out.
        root->addChild(below);
        root->addChild(above);
        auto target = enginetest::makeTarget(*context, static_cast<size_t>(n), 1);
        enginetest::renderFrame(*context, *root, target);
        const auto pixels = enginetest::readPixels(*target);
        for (int i = 0; i < n; ++i) {
            // The readback is BGRA, so red and blue are swapped back to compare with the RGBA
            // expectations.
            const Rgba got{pixels[i][2], pixels[i][1], pixels[i][0], pixels[i][3]};
            for (int c = 0; c < 4; ++c) {
                // The uint8_t operands promote to int, so the difference is signed and std::abs
                // gives the distance; up to one level either way passes.
                EXPECT_LE(std::abs(got[c] - answers.expected[i][c]), 1)
                    << "pair " << i << " channel " << c << ": got " << int(got[c]) << ", expected "
                    << int(answers.expected[i][c]);
            }
        }
    }
}

} // namespace
