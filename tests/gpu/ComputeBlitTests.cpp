/*
 * Checks compute and blit encoding on the GPU test fixture. It covers a fill kernel under both
 * dispatch forms, two kernels and a blit in one command buffer, and copies among textures and
 * buffers, including cases where a copy must be skipped. Each test encodes work, commits, waits
 * for completion, then reads results back with readPixels or a buffer's contents. Pixels are
 * compared with near, which takes a tolerance.
 */
#include <cstring>

#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

using ComputeTest = GpuTest;
using BlitTest = GpuTest;

TEST_F(ComputeTest, FillKernelWritesBgraTexturesWithEitherDispatch) {
    auto kernel = device->makeComputePipelineState(library->makeFunction("kernel_test_fill"));
    ASSERT_TRUE(kernel);
    const size_t width = kernel->threadExecutionWidth();
    ASSERT_GE(width, 1u);
    ASSERT_GE(kernel->maxTotalThreadsPerThreadgroup(), width);
    // The threadgroup is one execution width across and as many rows as the per-group thread limit
    // allows.
    const Size group{width, kernel->maxTotalThreadsPerThreadgroup() / width, 1};

    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "dispatchThreads" : "dispatchThreadgroups");
        auto target = makeTarget(13, 7, 1, TextureUsage(3));
        // The expected BGRA pixel 0, 128, 255, 255 is this color with red and blue swapped. Its
        // 0.5 lands on 128 within the tolerance of 1.
        const float orange[4] = {1, 0.5f, 0, 1};
        auto commands = queue->makeCommandBuffer();
        auto encoder = commands->makeComputeCommandEncoder();
        encoder->setComputePipelineState(kernel);
        encoder->setTexture(target, 0);
        encoder->setBytes(orange, sizeof(orange), 0);
        if (exact) {
            encoder->dispatchThreads(Size{13, 7, 1}, group);
        } else {
            // Rounds up per axis so the groups cover all 13x7 pixels. With a group 32 wide, (13 +
            // 31) / 32 = 1 group across. Threads past the edge fall outside the texture, yet every
            // pixel read back must still be the fill color.
            encoder->dispatchThreadgroups(
                Size{(13 + group.width - 1) / group.width, (7 + group.height - 1) / group.height, 1}, group);
        }
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        for (const auto& pixel : readPixels(target))
            ASSERT_TRUE(near(pixel, {0, 128, 255, 255}, 1));
    }
}

TEST_F(ComputeTest, DispatchesSeeEarlierDispatchesAndBlitsSeeTheKernels) {
    auto fill = device->makeComputePipelineState(library->makeFunction("kernel_test_fill"));
    auto invert = device->makeComputePipelineState(library->makeFunction("kernel_test_invert"));
    ASSERT_TRUE(fill && invert);
    auto a = makeTarget(8, 8, 1, TextureUsage(3));
    auto b = makeTarget(8, 8, 1, TextureUsage(3));
    auto c = makeTarget(8, 8, 1, TextureUsage::shaderRead);
    const float color[4] = {0.25f, 1, 0, 1};
    const Size group{4, 4, 1};

    auto commands = queue->makeCommandBuffer();
    auto encoder = commands->makeComputeCommandEncoder();
    encoder->setComputePipelineState(fill);
    encoder->setTexture(a, 0);
    encoder->setBytes(color, sizeof(color), 0);
    encoder->dispatchThreads(Size{8, 8, 1}, group);
    // invert still has a bound at index 0 and gets b at index 1. The test expects it to see the
    // first dispatch's writes to a.
    encoder->setComputePipelineState(invert);
    encoder->setTexture(b, 1);
    encoder->dispatchThreads(Size{8, 8, 1}, group);
    encoder->endEncoding();
    auto blit = commands->makeBlitCommandEncoder();
    // The blit is encoded after the compute encoder ends, so c holds the inverted result only if
    // blits see the kernels' writes.
    blit->copyFromTexture(b, c);
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const auto pixels = readPixels(c);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Each expected value depends on x+y in its first channel and is compared with a
            // tolerance of 1.
            ASSERT_TRUE(near(pixels[y * 8 + x], {uint8_t(x + y), 0, 191, 255}, 1)) << x << "," << y;
        }
    }
}

TEST_F(BlitTest, CopiesBetweenTexturesAndBuffers) {
    auto source = makeTarget(4, 4, 1, TextureUsage::shaderRead);
    std::vector<BGRA> pattern(16);
    for (int i = 0; i < 16; ++i)
        pattern[i] = {uint8_t(i), uint8_t(16 * i), 7, 255};
    // A bytesPerRow of 16 means four 4-byte pixels per row.
    source->replace(Region::make2D(0, 0, 4, 4), 0, pattern.data(), 16);
    auto whole = makeTarget(4, 4, 1, TextureUsage::shaderRead);
    auto part = makeTarget(4, 4, 1, TextureUsage::shaderRead);
    auto mismatched = makeTarget(5, 4, 1, TextureUsage::shaderRead);
    auto buffer = device->makeBuffer(64);
    auto copy = device->makeBuffer(64);

    auto commands = queue->makeCommandBuffer();
    auto blit = commands->makeBlitCommandEncoder();
    blit->copyFromTexture(source, whole);
    blit->copyFromTexture(source, mismatched); // sizes differ: nothing happens
    // The 2x2 block at (1,1) of the source into the top-left corner.
    blit->copyFromTexture(source, 0, 0, Origin{1, 1, 0}, Size{2, 2, 1}, part, 0, 0, Origin{0, 0, 0});
    // Copies the whole texture into buffer at 16 bytes per row, filling all 64 bytes in pattern
    // order.
    blit->copyFromTexture(source, 0, 0, Origin{}, Size{4, 4, 1}, buffer, 0, 16, 64);
    // Copies bytes 16 to 31 of buffer, which hold pattern[4] to pattern[7], to the start of copy.
    blit->copyFromBuffer(buffer, 16, copy, 0, 16);
    // Sets bytes 32 to 39 of copy to 0xAB. Byte 40 must stay zero, which shows the range covers
    // exactly 8 bytes.
    blit->fillBuffer(copy, Range{32, 8}, 0xAB);
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const auto wholePixels = readPixels(whole);
    EXPECT_EQ(std::memcmp(wholePixels.data(), pattern.data(), 64), 0);
    const auto partPixels = readPixels(part);
    // part's pixel 0 is source (1,1), index 1*4+1 = 5. Its pixel 1 is 6 and pixel 4, on the next
    // row, is 9. Pixel 2 lies outside the 2x2 block and stays zero.
    EXPECT_TRUE(near(partPixels[0], pattern[5], 0));
    EXPECT_TRUE(near(partPixels[1], pattern[6], 0));
    EXPECT_TRUE(near(partPixels[4], pattern[9], 0));
    EXPECT_TRUE(near(partPixels[2], {0, 0, 0, 0}, 0));
    for (const auto& pixel : readPixels(mismatched))
        ASSERT_TRUE(near(pixel, {0, 0, 0, 0}, 0));
    EXPECT_EQ(std::memcmp(buffer->contents(), pattern.data(), 64), 0);
    const auto* bytes = static_cast<const uint8_t*>(copy->contents());
    EXPECT_EQ(std::memcmp(bytes, &pattern[4], 16), 0);
    for (int i = 32; i < 40; ++i)
        EXPECT_EQ(bytes[i], 0xAB);
    EXPECT_EQ(bytes[40], 0);
}

// Copies between a 4x4 texture and a 64-byte buffer, both ways: a copy whose rows do not fit the buffer or
// whose region does not fit the texture leaves the destination as it was.
TEST_F(BlitTest, BufferTextureCopiesHappenOnlyWhenBothSidesFit) {
    struct Case {
        const char* what;
        size_t level;
        Origin origin;
        Size size;
        size_t offset;
        size_t bytesPerRow;
        bool copies;
    };
    // Worked numbers: in case one the last row ends at 12 + 2*20 + 3*4 = 64, exactly the buffer
    // size. A row of 18 bytes is not a multiple of 4. A region 4 wide needs 4*4 = 16 bytes, more
    // than 12. Rows starting at 4 end at 4 + 3*16 + 16 = 68, past 64.
    const Case cases[] = {
        {"padded rows whose last row ends at the buffer's end", 0, {1, 1, 0}, {3, 3, 1}, 12, 20, true},
        {"rows of partial pixels", 0, {}, {2, 2, 1}, 0, 18, false},
        {"rows shorter than the region", 0, {}, {4, 2, 1}, 0, 12, false},
        {"rows past the buffer's end", 0, {}, {4, 4, 1}, 4, 16, false},
        {"a region past the texture's edge", 0, {1, 0, 0}, {4, 4, 1}, 0, 16, false},
        {"a level the texture does not have", 1, {}, {1, 1, 1}, 0, 16, false},
        {"no rows", 0, {}, {4, 0, 1}, 0, 16, false},
        {"no columns", 0, {}, {0, 4, 1}, 0, 16, false},
    };
    std::vector<BGRA> texels(16);
    for (int i = 0; i < 16; ++i)
        texels[i] = {uint8_t(i + 1), uint8_t(16 * i), 7, 255};
    std::vector<uint8_t> bytes(64);
    for (int i = 0; i < 64; ++i)
        bytes[i] = uint8_t(200 - i);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = makeTarget(4, 4, 1, TextureUsage::shaderRead);
        source->replace(Region::make2D(0, 0, 4, 4), 0, texels.data(), 16);
        auto toBuffer = device->makeBuffer(64);
        // Each case drives both directions, texture to buffer and buffer to texture, with fresh
        // resources every time.
        auto fromBuffer = device->makeBuffer(bytes.data(), 64);
        auto toTexture = makeTarget(4, 4, 1, TextureUsage::shaderRead);

        auto commands = queue->makeCommandBuffer();
        auto blit = commands->makeBlitCommandEncoder();
        blit->copyFromTexture(source, 0, c.level, c.origin, c.size, toBuffer, c.offset, c.bytesPerRow, 64);
        blit->copyFromBuffer(fromBuffer, c.offset, c.bytesPerRow, 64, c.size, toTexture, 0, c.level,
                             c.origin);
        blit->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();

        std::vector<uint8_t> expectedBuffer(64);
        // Both expectations start as zeros and stay so when the case must not copy.
        std::vector<BGRA> expectedTexture(16, BGRA{0, 0, 0, 0});
        if (c.copies) {
            for (size_t row = 0; row < c.size.height; ++row) {
                for (size_t column = 0; column < c.size.width; ++column) {
                    // at is the byte offset in the buffer and texel the pixel index in the 4-wide
                    // texture. For example, case one at row 0, column 0 gives at = 12 and texel =
                    // (1+0)*4+1 = 5.
                    const size_t at = c.offset + row * c.bytesPerRow + column * 4;
                    const size_t texel = (c.origin.y + row) * 4 + c.origin.x + column;
                    std::memcpy(&expectedBuffer[at], &texels[texel], 4);
                    std::memcpy(&expectedTexture[texel], &bytes[at], 4);
                }
            }
        }
        EXPECT_EQ(std::memcmp(toBuffer->contents(), expectedBuffer.data(), 64), 0);
        EXPECT_EQ(std::memcmp(readPixels(toTexture).data(), expectedTexture.data(), 64), 0);
    }
}

} // namespace
} // namespace quorbel::gpu::testing
