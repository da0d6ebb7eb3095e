#include "BrushTestSupport.h"

#include "QVMetalCanvas/BrushStrokeGenerator.h"
#include "platform/gpu/GPU.h"
#include "platform/graphics/Resample.h"

#include <gtest/gtest.h>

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
