#include "BrushTestSupport.h"

#include "QVMetalCanvas/BrushStamping.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/Resample.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gpu = quorbel::gpu;
using brushtest::at;
using brushtest::Bgra;
using brushtest::kWhite;
using enginetest::GpuTest;

namespace {

const Bgra kBlack{0, 0, 0, 255};

class QVMetalCanvasBrushStrokeGeneratorTest : public GpuTest {
protected:
    std::vector<Bgra> outputPixels(BrushStrokeGenerator& generator) {
        return brushtest::pixelsOf(*context, *generator.output);
    }

    // A w x h opaque picture with a different colour in every pixel.
    static std::vector<Bgra> picture(size_t w, size_t h) {
        std::vector<Bgra> pixels;
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                pixels.push_back(
                    {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x * 37 + y * 91) % 256), 255});
            }
        }
        return pixels;
    }

    std::shared_ptr<gpu::Texture> maskTexture(size_t w, size_t h, const std::vector<Bgra>& pixels) {
        return enginetest::makeTexture(*context, w, h, pixels,
                                       gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite |
                                           gpu::TextureUsage::renderTarget);
    }
};

// The life of two strokes: a white base, a clear that holds back the stamps queued with it, a stroke merged
// at half opacity, its end copied into the base, and a second stroke painted over it. Between strokes the
// generator does no work, except for one merge and copy after an endStroke.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, StrokesMergeAtTheirOpacityAndEndInTheBase) {
    BrushStrokeGenerator generator(context.get(), nullptr, false, {16, 16});
    EXPECT_EQ(brushtest::frame(generator), generator.output);
    EXPECT_EQ(generator.state, BrushStrokeGenerator::State::ready);
    for (const auto& p : outputPixels(generator)) {
        ASSERT_EQ(p, kWhite) << "the base starts opaque white and the stroke transparent";
    }

    generator.setBrush(brushtest::solidBrush(*context, 4, 4, {0, 0, 0, 255}));
    generator.strokeAlpha = 0.5f;
    generator.clear();
    generator.addStamp({4, 4});
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), 16, 4, 4), kWhite) << "the clearing frame draws no stamp";
    brushtest::frame(generator);
    auto pixels = outputPixels(generator);
    EXPECT_LE(brushtest::difference(at(pixels, 16, 4, 4), {128, 128, 128, 255}), 1);
    EXPECT_EQ(at(pixels, 16, 12, 12), kWhite);

    generator.endStroke();
    brushtest::frame(generator);
    EXPECT_EQ(generator.state, BrushStrokeGenerator::State::ready);

    generator.strokeAlpha = 1.0f;
    generator.clear();
    brushtest::frame(generator);
    pixels = outputPixels(generator);
    EXPECT_LE(brushtest::difference(at(pixels, 16, 4, 4), {128, 128, 128, 255}), 1)
        << "the finished stroke is part of the base";
    generator.addStamp({12, 12});
    brushtest::frame(generator);
    pixels = outputPixels(generator);
    EXPECT_EQ(at(pixels, 16, 12, 12), kBlack);
    EXPECT_LE(brushtest::difference(at(pixels, 16, 4, 4), {128, 128, 128, 255}), 1);

    // Idle: a change of the stroke texture behind the generator's back is not merged...
    const std::vector<Bgra> red(16 * 16, Bgra{0, 0, 255, 255});
    generator.strokeTexture->replace(gpu::Region::make2D(0, 0, 16, 16), 0, red.data(), 16 * 4);
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), 16, 0, 0), kWhite) << "an idle generator does no GPU work";
    // ...until an endStroke, which merges once and copies into the base, then goes idle again.
    generator.endStroke();
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), 16, 0, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(generator.state, BrushStrokeGenerator::State::ready);
    const std::vector<Bgra> clear(16 * 16, brushtest::kClear);
    generator.strokeTexture->replace(gpu::Region::make2D(0, 0, 16, 16), 0, clear.data(), 16 * 4);
    generator.clear();
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), 16, 0, 0), (Bgra{0, 0, 255, 255})) << "the base kept the copy";
}

// Stamps of frames that are not waited for all land, also when one frame brings more than the buffer holds.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, StampsAccumulateOverFramesInFlight) {
    BrushStrokeGenerator generator(context.get(), nullptr, false, {24, 24});
    generator.setBrush(brushtest::solidBrush(*context, 2, 2, {0, 0, 0, 255}));
    generator.clear();
    brushtest::frame(generator);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 11; ++column) {
            generator.addStamp({float(column * 2 + 1), float(row * 4 + 1)});
        }
        brushtest::frame(generator);
    }
    EXPECT_EQ(generator.transformsBufferSize, 12);
    const auto pixels = outputPixels(generator);
    for (size_t y = 0; y < 24; ++y) {
        for (size_t x = 0; x < 24; ++x) {
            const bool stamped = x < 22 && y % 4 < 2;
            ASSERT_EQ(at(pixels, 24, x, y), stamped ? kBlack : kWhite) << "pixel " << x << ", " << y;
        }
    }
}

// The region a frame's stamps can change holds every pixel their quads overlap, and no more, within the
// target; a position that is not finite gives the whole target.
TEST(QVMetalCanvasBrushStampsRegionTest, CoversEveryPixelTheQuadsOverlap) {
    struct Case {
        const char* name;
        std::vector<float2> translations;
        float2 viewport;
        gpu::Region region;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {"fractional", {{10.3f, 5.7f}}, {32, 32}, gpu::Region::make2D(10, 5, 5, 5)},
        {"whole pixels", {{10, 5}}, {32, 32}, gpu::Region::make2D(10, 5, 4, 4)},
        {"two stamps", {{2, 2}, {20.5f, 7}}, {32, 32}, gpu::Region::make2D(2, 2, 23, 9)},
        {"clipped at the edges", {{-2.5f, 30}}, {32, 32}, gpu::Region::make2D(0, 30, 2, 2)},
        {"outside", {{40, 40}}, {32, 32}, gpu::Region::make2D(0, 0, 0, 0)},
        {"viewport twice the target", {{10, 10.5f}}, {64, 64}, gpu::Region::make2D(5, 5, 2, 3)},
        {"not finite", {{nan, 3}}, {32, 32}, gpu::Region::make2D(0, 0, 32, 32)},
        {"no stamps", {}, {32, 32}, gpu::Region::make2D(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        std::vector<float3x3> transforms;
        for (const auto& t : c.translations) {
            transforms.push_back(float3x3Translation(t.x, t.y));
        }
        const auto region = brushstamping::stampsRegion(transforms, {4, 4}, c.viewport, 32, 32);
        EXPECT_EQ(std::tie(region.origin.x, region.origin.y, region.size.width, region.size.height),
                  std::tie(c.region.origin.x, c.region.origin.y, c.region.size.width, c.region.size.height))
            << c.name;
    }
}

// Frames that only add stamps merge the pixels those stamps cover, so the output must still equal the whole
// stroke over the base: with stamps whose quads end at fractions of a pixel on every side, several stamps
// apart in one frame, stamps cut by the edge, a new strokeAlpha that reweighs the whole stroke and a new
// output texture. A change of the stroke texture away from the stamps is left for the end of the stroke.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, FramesOfStampsKeepTheWholeOutputMerged) {
    constexpr size_t kSide = 24;
    const auto basePixels = picture(kSide, kSide);
    BrushStrokeGenerator generator(context.get(), maskTexture(kSide, kSide, basePixels), false,
                                   {float(kSide), float(kSide)});
    brushtest::frame(generator);
    generator.setBrush(brushtest::solidBrush(*context, 3, 3, {40, 0, 160, 200}));
    generator.strokeAlpha = 0.6f;
    generator.clear();
    brushtest::frame(generator);

    const auto expectMerged = [&](const char* step) {
        const auto stroke = brushtest::pixelsOf(*context, *generator.strokeTexture);
        const auto output = outputPixels(generator);
        const float alpha = generator.strokeAlpha;
        for (size_t i = 0; i < stroke.size(); ++i) {
            const float coverage = stroke[i][3] / 255.0f * alpha;
            Bgra expected;
            for (size_t c = 0; c < 4; ++c) {
                expected[c] = uint8_t(std::lround(stroke[i][c] * alpha + basePixels[i][c] * (1 - coverage)));
            }
            ASSERT_LE(brushtest::difference(output[i], expected), 1)
                << step << ": pixel " << i % kSide << ", " << i / kSide;
        }
    };
    const std::vector<std::vector<float2>> frames{
        {{4.7f, 4.7f}},                  // quads from 3.2: the first column and row are covered
        {{15.2f, 12.2f}},                // quads to 16.7: the last column and row are covered
        {{23.2f, 1.2f}},                 // cut by the right and top edges
        {{4.7f, 18.7f}, {12.2f, 20.2f}}, // two stamps with untouched pixels between them
    };
    for (const auto& stamps : frames) {
        for (const auto& p : stamps) {
            generator.addStamp(p);
        }
        brushtest::frame(generator);
        expectMerged("stamps");
    }
    generator.strokeAlpha = 1.0f;
    generator.addStamp({19.5f, 7.5f});
    brushtest::frame(generator);
    expectMerged("new alpha");
    generator.output = brushstamping::makeTexture(
        *context, generator.size, gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite,
        gpu::StorageMode::shared);
    generator.addStamp({8, 8});
    brushtest::frame(generator);
    expectMerged("new output texture");

    const Bgra red{0, 0, 255, 255};
    generator.strokeTexture->replace(gpu::Region::make2D(0, kSide - 1, 1, 1), 0, &red, 4);
    generator.addStamp({12, 12});
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), kSide, 0, kSide - 1), basePixels[(kSide - 1) * kSide])
        << "a frame of stamps merges no pixel away from them";
    generator.endStroke();
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), kSide, 0, kSide - 1), red);
}

// A clear takes an unfinished stroke out of the output, back to the base. Right after an end of stroke the
// output already is the base, so that clear merges nothing (a change of the base behind the generator's back
// stays unseen), and neither does the next stroke's first frame of stamps at another weight, beyond them.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, ClearsMergeOnlyWhenTheOutputIsNotTheBase) {
    constexpr size_t kSide = 16;
    auto base = maskTexture(kSide, kSide, picture(kSide, kSide));
    BrushStrokeGenerator generator(context.get(), base, false, {float(kSide), float(kSide)});
    generator.setBrush(brushtest::solidBrush(*context, 2, 2, {0, 0, 0, 255}));
    generator.clear();
    brushtest::frame(generator);
    const auto expectBase = [&](const char* step) {
        EXPECT_EQ(outputPixels(generator), brushtest::pixelsOf(*context, *base)) << step;
    };
    expectBase("first frame");

    generator.addStamp({4, 4});
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), kSide, 4, 4), kBlack);
    generator.clear();
    brushtest::frame(generator);
    expectBase("a stroke cleared before its end");

    generator.addStamp({10, 10});
    brushtest::frame(generator);
    generator.endStroke();
    brushtest::frame(generator);
    EXPECT_EQ(at(brushtest::pixelsOf(*context, *base), kSide, 10, 10), kBlack) << "the end is in the base";

    const Bgra red{0, 0, 255, 255};
    const auto before = at(outputPixels(generator), kSide, 0, 0);
    base->replace(gpu::Region::make2D(0, 0, 1, 1), 0, &red, 4);
    generator.strokeAlpha = 0.5f;
    generator.clear();
    brushtest::frame(generator);
    EXPECT_EQ(at(outputPixels(generator), kSide, 0, 0), before) << "the clear after an end merged";
    generator.addStamp({4, 12});
    brushtest::frame(generator);
    auto pixels = outputPixels(generator);
    const auto under = at(brushtest::pixelsOf(*context, *base), kSide, 4, 12);
    const Bgra halfBlack{uint8_t(std::lround(under[0] / 2.0)), uint8_t(std::lround(under[1] / 2.0)),
                         uint8_t(std::lround(under[2] / 2.0)), 255};
    EXPECT_LE(brushtest::difference(at(pixels, kSide, 4, 12), halfBlack), 1) << "the stamp at half weight";
    EXPECT_EQ(at(pixels, kSide, 0, 0), before) << "stamps after that clear merged more than their pixels";
    EXPECT_EQ(at(pixels, kSide, 10, 10), kBlack);

    generator.clear();
    brushtest::frame(generator);
    expectBase("a clear after stamps");
}

// An initial image of the generator's pixel size and format becomes the base itself; any other is scaled
// into a base of its own, so the end-of-stroke copy never meets mismatched sizes.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, InitialImageIsAdoptedOnlyWhenItsSizeMatches) {
    struct Case {
        size_t width, height;
        bool adopted;
    };
    for (const auto& c : {Case{8, 8, true}, Case{16, 12, false}, Case{4, 8, false}, Case{8, 5, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const auto pixels = picture(c.width, c.height);
        auto image = maskTexture(c.width, c.height, pixels);
        BrushStrokeGenerator generator(context.get(), image, false, {8, 8});
        EXPECT_TRUE(generator.hasInitTexture);
        EXPECT_EQ(generator.tempTexture == image, c.adopted);
        EXPECT_EQ(generator.inputTexture != nullptr, !c.adopted);
        brushtest::frame(generator);
        EXPECT_EQ(generator.inputTexture, nullptr);

        std::vector<Bgra> expected(64);
        quorbel::graphics::lanczosScale({pixels[0].data(), int(c.width), int(c.height), 4 * c.width},
                                        {expected[0].data(), 8, 8, 32});
        const auto result = outputPixels(generator);
        int largest = 0;
        for (size_t i = 0; i < 64; ++i) {
            largest =
                std::max(largest, brushtest::difference(result[i], c.adopted ? pixels[i] : expected[i]));
        }
        EXPECT_LE(largest, c.adopted ? 0 : 2);
    }
}

// The mask tool's two modes: a black soft disc erases a white mask, a white one restores it. Each finished
// stroke lands in the adopted mask texture itself.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, EraseAndRestoreAMask) {
    auto mask = maskTexture(32, 32, std::vector<Bgra>(32 * 32, kWhite));
    BrushStrokeGenerator generator(context.get(), mask, false, {32, 32});
    ASSERT_EQ(generator.tempTexture, mask);
    brushtest::frame(generator);

    auto stroke = [&](uint8_t grey) {
        generator.setBrush(brushtest::softBrush(*context, 16, grey, 0.3f));
        generator.strokeAlpha = 1.0f;
        generator.clear();
        brushtest::frame(generator);
        for (float x = 12; x <= 20; x += 1.6f) {
            generator.addStamp({x, 16});
            brushtest::frame(generator);
        }
        generator.endStroke();
        brushtest::frame(generator);
    };

    stroke(0);
    auto pixels = brushtest::pixelsOf(*context, *mask);
    enginetest::saveSnapshot("brush_stroke_erased_mask", *mask);
    EXPECT_LT(at(pixels, 32, 16, 16)[1], 20) << "erased in the middle of the stroke";
    EXPECT_EQ(at(pixels, 32, 0, 0), kWhite) << "untouched far from it";
    const int softEdge = at(pixels, 32, 16, 23)[1];
    EXPECT_GT(softEdge, at(pixels, 32, 16, 16)[1]);
    EXPECT_LT(softEdge, 255);
    for (const auto& p : pixels) {
        ASSERT_EQ(p[3], 255) << "the mask stays opaque";
    }

    stroke(255);
    pixels = brushtest::pixelsOf(*context, *mask);
    EXPECT_GT(at(pixels, 32, 16, 16)[1], 235) << "restored";
    EXPECT_EQ(brushtest::pixelsOf(*context, *generator.output), pixels);
}

// With the context's sample count the stamps go through a multisample attachment whose samples survive
// between passes, so strokes accumulate there as well.
TEST_F(QVMetalCanvasBrushStrokeGeneratorTest, MultisampledStampsAccumulate) {
    auto multisampled = brushtest::fourSampleContext(*context);
    if (!multisampled) {
        GTEST_SKIP() << "no 4-sample support";
    }
    BrushStrokeGenerator generator(multisampled.get(), nullptr, true, {8, 8});
    EXPECT_EQ(generator.pipelineDescriptor.sampleCount, 4);
    generator.setBrush(brushtest::solidBrush(*multisampled, 2, 2, {0, 0, 0, 255}));
    generator.clear();
    brushtest::frame(generator);
    generator.addStamp({2, 2});
    brushtest::frame(generator);
    generator.addStamp({6, 6});
    brushtest::frame(generator);
    const auto pixels = brushtest::pixelsOf(*multisampled, *generator.output);
    EXPECT_EQ(at(pixels, 8, 2, 2), kBlack);
    EXPECT_EQ(at(pixels, 8, 6, 6), kBlack);
    EXPECT_EQ(at(pixels, 8, 6, 1), kWhite);
}

} // namespace
