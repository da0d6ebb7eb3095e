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
    const Size group{width, kernel->maxTotalThreadsPerThreadgroup() / width, 1};

    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "dispatchThreads" : "dispatchThreadgroups");
        auto target = makeTarget(13, 7, 1, TextureUsage(3));
        const float orange[4] = {1, 0.5f, 0, 1};
        auto commands = queue->makeCommandBuffer();
        auto encoder = commands->makeComputeCommandEncoder();
        encoder->setComputePipelineState(kernel);
        encoder->setTexture(target, 0);
        encoder->setBytes(orange, sizeof(orange), 0);
        if (exact) {
            encoder->dispatchThreads(Size{13, 7, 1}, group);
        } else {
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
    encoder->setComputePipelineState(invert);
    encoder->setTexture(b, 1);
    encoder->dispatchThreads(Size{8, 8, 1}, group);
    encoder->endEncoding();
    auto blit = commands->makeBlitCommandEncoder();
    blit->copyFromTexture(b, c);
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const auto pixels = readPixels(c);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_TRUE(near(pixels[y * 8 + x], {uint8_t(x + y), 0, 191, 255}, 1)) << x << "," << y;
        }
    }
}

TEST_F(BlitTest, CopiesBetweenTexturesAndBuffers) {
    auto source = makeTarget(4, 4, 1, TextureUsage::shaderRead);
    std::vector<BGRA> pattern(16);
    for (int i = 0; i < 16; ++i)
        pattern[i] = {uint8_t(i), uint8_t(16 * i), 7, 255};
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
    blit->copyFromTexture(source, 0, 0, Origin{}, Size{4, 4, 1}, buffer, 0, 16, 64);
    blit->copyFromBuffer(buffer, 16, copy, 0, 16);
    blit->fillBuffer(copy, Range{32, 8}, 0xAB);
    blit->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const auto wholePixels = readPixels(whole);
    EXPECT_EQ(std::memcmp(wholePixels.data(), pattern.data(), 64), 0);
    const auto partPixels = readPixels(part);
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

} // namespace
} // namespace quorbel::gpu::testing
