/*
 * Tests BrushGenerator and its pool of instance buffers. addStamp queues a translation in
 * toRenderTransforms, but only once a brush is set. willRender copies the queue into
 * transformsBuffer, sets toRenderCount and empties the queue. Each frame then draws the stamps
 * into output, over a first clear to white. BrushInstanceBuffers hands out writable buffers and
 * withholds any marked as read by an unfinished command buffer.
 */
#include "BrushTestSupport.h"

#include "QVMetalCanvas/BrushGenerator.h"
#include "QVMetalCanvas/BrushInstanceBuffers.h"
#include "QVMetalCanvas/RenderQuad.h"
#include "platform/gpu/GPU.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gpu = quorbel::gpu;
using brushtest::at;
using brushtest::Bgra;
using brushtest::kWhite;
using enginetest::GpuTest;

namespace {

using QVMetalCanvasBrushGeneratorTest = GpuTest;

float3x3 queuedTransform(const BrushGenerator& generator, size_t i) {
    return generator.toRenderTransforms.at(i);
}

TEST_F(QVMetalCanvasBrushGeneratorTest, StampsAreCentredTranslationsAndNeedABrush) {
    BrushGenerator generator(context.get(), {256, 256});
    generator.addStamp({100, 100});
    EXPECT_TRUE(generator.toRenderTransforms.empty()) << "a stamp before any brush is dropped";

    generator.setBrush(brushtest::solidBrush(*context, 64, 64, {0, 0, 0, 255}));
    ASSERT_NE(generator.brushQuad, nullptr);
    EXPECT_EQ(generator.brushQuad->size(), (float2{64, 64}));
    generator.addStamp({100, 100});
    // A stamp at (100, 100) with a 64x64 brush gives 100 - 64 / 2 = 68, which centres the quad on
    // the point.
    EXPECT_EQ(queuedTransform(generator, 0), float3x3Translation(68, 68));

    auto quad = generator.brushQuad;
    generator.setBrush(nullptr);
    EXPECT_EQ(generator.brushQuad, quad) << "clearing the brush keeps the quad";
}

TEST_F(QVMetalCanvasBrushGeneratorTest, TransformsBufferGrowsToOneMoreThanTheFrameBrings) {
    struct Case {
        int stamps;
        int capacity;
        size_t bytes;
    };
    // One float3x3 takes 48 bytes here (480 / 10). The capacity stays 10 while the stamps fit. 11
    // stamps grow it to 12 (576 bytes) and 30 grow it to 31 (1488).
    for (const auto& c : {Case{0, 10, 480}, Case{10, 10, 480}, Case{11, 12, 576}, Case{30, 31, 1488}}) {
        BrushGenerator generator(context.get(), {64, 64});
        generator.setBrush(brushtest::solidBrush(*context, 2, 2, {0, 0, 0, 255}));
        for (int i = 0; i < c.stamps; ++i) {
            generator.addStamp({float(i), float(i)});
        }
        generator.willRender();
        EXPECT_EQ(generator.transformsBufferSize, c.capacity) << c.stamps << " stamps";
        EXPECT_EQ(generator.transformsBuffer->length(), c.bytes) << c.stamps << " stamps";
        EXPECT_EQ(generator.toRenderCount, c.stamps);
        EXPECT_TRUE(generator.toRenderTransforms.empty());
        if (c.stamps > 0) {
            float3x3 last;
            // Reads the last matrix written, at byte offset 48 * (stamps - 1).
            std::memcpy(&last,
                        static_cast<const char*>(generator.transformsBuffer->contents()) +
                            sizeof(float3x3) * (c.stamps - 1),
                        sizeof(float3x3));
            // Stamp i sits at (i, i) and the brush is 2x2, so its quad starts at (i - 1, i - 1).
            EXPECT_EQ(last, float3x3Translation(float(c.stamps - 1) - 1, float(c.stamps - 1) - 1));
        }
    }
}

// Square 4x4 black stamps over the white first clear, accumulating across frames that are not waited for;
// an empty frame keeps everything.
TEST_F(QVMetalCanvasBrushGeneratorTest, StampsLandWhereQueuedAndAccumulateAcrossFrames) {
    BrushGenerator generator(context.get(), {32, 32});
    generator.setBrush(brushtest::solidBrush(*context, 4, 4, {0, 0, 0, 255}));
    // The empty third frame must leave earlier stamps in place.
    const std::vector<std::vector<float2>> frames = {{{4, 4}, {12, 4}}, {{4, 20}}, {}, {{28, 28}}};
    for (const auto& stamps : frames) {
        for (auto p : stamps) {
            generator.addStamp(p);
        }
        EXPECT_EQ(brushtest::frame(generator), generator.output);
    }
    const auto pixels = brushtest::pixelsOf(*context, *generator.output);
    auto stamped = [&](size_t x, size_t y) {
        for (const auto& stamps : frames) {
            for (auto p : stamps) {
                // A stamp at p covers pixels p - 2 up to p + 2 exclusive. Writing x + 2 >= p.x
                // avoids subtracting from the unsigned x. For p = (4, 4) that is x and y in 2..5.
                if (x + 2 >= p.x && x < p.x + 2 && y + 2 >= p.y && y < p.y + 2) {
                    return true;
                }
            }
        }
        return false;
    };
    for (size_t y = 0; y < 32; ++y) {
        for (size_t x = 0; x < 32; ++x) {
            const Bgra expected = stamped(x, y) ? Bgra{0, 0, 0, 255} : kWhite;
            ASSERT_EQ(at(pixels, 32, x, y), expected) << "pixel " << x << ", " << y;
        }
    }
}

// A soft disc over the white clear gives exactly the disc composited over white, texel for texel.
TEST_F(QVMetalCanvasBrushGeneratorTest, SoftBrushFallsOffLikeTheDiscOverWhite) {
    BrushGenerator generator(context.get(), {40, 40});
    auto brush = brushtest::softBrush(*context, 16, 0, 0.4f);
    ASSERT_NE(brush, nullptr);
    generator.setBrush(brush);
    const auto side = static_cast<size_t>(brush->size.x);
    generator.addStamp({20, 20});
    brushtest::frame(generator);
    const auto pixels = brushtest::pixelsOf(*context, *generator.output);
    const auto disc = enginetest::readPixels(*brush->texture);
    enginetest::saveSnapshot("brush_generator_soft_stamp", *generator.output);

    // Places brush texel (x, y) on output pixel (origin + x, origin + y), centred on the stamp at
    // 20.
    const size_t origin = 20 - side / 2;
    int largest = 0;
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            const Bgra& d = at(disc, side, x, y);
            Bgra expected;
            for (size_t c = 0; c < 4; ++c) {
                // Composites the premultiplied disc texel over white: 255 - alpha of white shows
                // through. For example, (0, 0, 0, 128) gives 127 grey at alpha 255. The sum stays
                // within a byte only while each colour is at most its alpha.
                expected[c] = static_cast<uint8_t>(d[c] + (255 - d[3]) * 255 / 255);
            }
            largest =
                std::max(largest, brushtest::difference(at(pixels, 40, origin + x, origin + y), expected));
        }
    }
    EXPECT_LE(largest, 1);
    // The falloff: darkest in the centre, lighter towards the rim, untouched outside.
    const auto centre = at(pixels, 40, 20, 20)[0];
    // Measures blue a quarter side right of the centre, between the middle and the rim.
    const auto halfway = at(pixels, 40, 20 + side / 4, 20)[0];
    EXPECT_LT(centre, 40);
    EXPECT_GT(halfway, centre);
    EXPECT_LT(halfway, 255);
    EXPECT_EQ(at(pixels, 40, 1, 1), kWhite);
}

// The output has one sample: stamps still land when the context draws its canvases multisampled.
TEST_F(QVMetalCanvasBrushGeneratorTest, PaintsWhateverTheContextSampleCount) {
    auto multisampled = brushtest::fourSampleContext(*context);
    // The helper returns null where the device lacks 4-sample support.
    if (!multisampled) {
        GTEST_SKIP() << "no 4-sample support";
    }
    BrushGenerator generator(multisampled.get(), {8, 8});
    generator.setBrush(brushtest::solidBrush(*multisampled, 2, 2, {0, 0, 0, 255}));
    generator.addStamp({4, 4});
    brushtest::frame(generator);
    const auto pixels = brushtest::pixelsOf(*multisampled, *generator.output);
    // The 2x2 stamp at (4, 4) covers pixels 3..4, while the corner stays white.
    EXPECT_EQ(at(pixels, 8, 4, 4), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 8, 0, 0), kWhite);
}

TEST_F(QVMetalCanvasBrushGeneratorTest, InstanceBuffersAreNotHandedOutWhileAFrameReadsThem) {
    BrushInstanceBuffers buffers(*context->device);
    auto first = buffers.writable(nullptr, 480);
    ASSERT_NE(first, nullptr);
    // Handing back the same idle buffer, large enough, returns that buffer.
    EXPECT_EQ(buffers.writable(first, 480), first) << "an idle buffer is reused";

    auto commandBuffer = context->commandQueue->makeCommandBuffer();
    // Marking ties the buffer to the command buffer, which is not yet committed.
    buffers.markInFlight(first, *commandBuffer);
    auto second = buffers.writable(first, 480);
    EXPECT_NE(second, first) << "a buffer read by an uncompleted command buffer is not rewritten";
    EXPECT_GE(second->length(), 480u);

    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // Once the command buffer completes, the first buffer is no longer in flight.
    EXPECT_FALSE(buffers.isInFlight(*first));
    EXPECT_EQ(buffers.writable(second, 480), second);
    // A request with no previous buffer gets exactly the asked 480 bytes.
    EXPECT_EQ(buffers.writable(nullptr, 480)->length(), 480u);
    // Growth drops idle buffers that are too small to be used again.
    auto grown = buffers.writable(second, 960);
    EXPECT_EQ(grown->length(), 960u);
    EXPECT_EQ(buffers.pooledCount(), 1u);
}

} // namespace
