/*
 * Probes the GPU layer's device and shader library. It covers capability queries, including a
 * device capped to one sample, and the sizes, formats and initial contents that textures and
 * buffers report. It also checks that bad texture, buffer and pipeline requests are refused and
 * that every test shader function is found by name. Refused requests return null, and the
 * fixture's teardown check means they must raise no validation message; a missing name passed to
 * makeFunction instead ends the process. The last test needs no device: render-stage bindings must
 * be distinct and within the set.
 */
#include <cstring>

#include "platform/gpu/Bindings.h"
#include "tests/gpu/GpuTestSupport.h"

namespace quorbel::gpu::testing {
namespace {

using DeviceTest = GpuTest;

TEST_F(DeviceTest, AnswersCapabilityProbesFromTheDeviceLimits) {
    EXPECT_TRUE(device->supportsFamily(GPUFamily::common3));
    EXPECT_FALSE(device->supportsFamily(GPUFamily::apple7));
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    for (size_t count : {0, 3, 5, 11, 12})
        EXPECT_FALSE(device->supportsTextureSampleCount(count)) << count;

    DeviceOptions capped;
    capped.validation = true;
    // Caps the sample counts this device accepts to 1.
    capped.maxSampleCount = 1;
    auto single = Device::make(capped);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->supportsTextureSampleCount(1));
    EXPECT_FALSE(single->supportsTextureSampleCount(2));
    EXPECT_FALSE(single->supportsTextureSampleCount(4));
    auto descriptor = TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 4, 4, false);
    descriptor.textureType = TextureType::type2DMultisample;
    descriptor.sampleCount = 4;
    // The refusal must raise no validation message, checked below since this device is not the
    // fixture's.
    EXPECT_FALSE(single->makeTexture(descriptor));
    EXPECT_EQ(single->validationMessageCount(), 0u);
}

TEST_F(DeviceTest, TexturesAndBuffersReportWhatTheyWereMadeWith) {
    auto descriptor = TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 640, 480, false);
    descriptor.usage = TextureUsage(7);
    auto texture = device->makeTexture(descriptor);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 640u);
    EXPECT_EQ(texture->height(), 480u);
    // Format and usage are compared as their raw enum values.
    EXPECT_EQ(uint32_t(texture->pixelFormat()), 80u);
    EXPECT_EQ(uint32_t(texture->usage()), 7u);
    EXPECT_EQ(texture->sampleCount(), 1u);
    EXPECT_EQ(texture->mipmapLevelCount(), 1u);
    // A full mip chain for 640 by 480 follows the larger side: 640, 320, 160, 80, 40, 20, 10, 5,
    // 2, 1 gives 10 levels.
    EXPECT_EQ(
        TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 640, 480, true).mipmapLevelCount,
        10u);

    // New textures start transparent black; "unknown" usage allows any use.
    descriptor.width = descriptor.height = 4;
    descriptor.usage = TextureUsage::unknown;
    auto any = device->makeTexture(descriptor);
    ASSERT_TRUE(any);
    // Tolerance 0: every channel must be exactly zero.
    for (const auto& pixel : readPixels(any))
        ASSERT_TRUE(near(pixel, {0, 0, 0, 0}, 0));

    // A zero width, an invalid format and a width of 1 << 20 (1048576) must each be refused.
    for (auto bad : {TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 0, 4, false),
                     TextureDescriptor::texture2DDescriptor(PixelFormat::invalid, 4, 4, false),
                     TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, 1 << 20, 4, false)})
        EXPECT_FALSE(device->makeTexture(bad));

    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    auto buffer = device->makeBuffer(indices, sizeof(indices));
    ASSERT_TRUE(buffer);
    // Six 16-bit indices make 12 bytes, copied into the buffer at creation.
    EXPECT_EQ(buffer->length(), 12u);
    EXPECT_EQ(std::memcmp(buffer->contents(), indices, 12), 0);
    auto zeroed = device->makeBuffer(480);
    const auto* bytes = static_cast<const uint8_t*>(zeroed->contents());
    // A buffer made by length alone starts zeroed; a zero length gives null.
    for (size_t i = 0; i < 480; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_FALSE(device->makeBuffer(0));
}

TEST_F(DeviceTest, LibraryFindsEveryRegisteredFunctionByName) {
    const struct {
        const char* name;
        FunctionType type;
        bool readsDestination;
    } cases[] = {
        {"vertex_test_quad", FunctionType::vertex, false},
        {"fragment_test_color", FunctionType::fragment, false},
        {"fragment_test_multiply", FunctionType::fragment, true},
        {"kernel_test_fill", FunctionType::kernel, false},
    };
    for (const auto& c : cases) {
        // Each name must resolve with its stage and destination-read flag; only the multiply
        // fragment reads its destination.
        auto function = library->makeFunction(c.name);
        ASSERT_TRUE(function) << c.name;
        EXPECT_EQ(function->name(), c.name);
        EXPECT_EQ(function->functionType(), c.type) << c.name;
        EXPECT_EQ(function->readsDestination(), c.readsDestination) << c.name;
    }
    // findFunction reports a missing name with a null result, while makeFunction treats it as
    // fatal, as the next test shows.
    EXPECT_FALSE(library->findFunction("fragment_unknown"));
}

TEST_F(DeviceTest, MissingFunctionNameIsFatal) {
    // The threadsafe style re-executes the test binary for the death test instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern must match the fatal message the dying process writes to stderr.
    EXPECT_DEATH(library->makeFunction("fragment_unknown"),
                 "shader function \"fragment_unknown\" is not in the shader library");
}

TEST_F(DeviceTest, PipelinesThatCannotBeBuiltGiveNothing) {
    // Gives a fresh buildable descriptor on each call, so each bad variant below differs from it
    // in one field.
    auto valid = [&] {
        RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = library->makeFunction("vertex_test_quad");
        descriptor.fragmentFunction = library->makeFunction("fragment_test_color");
        descriptor.colorAttachments[0].pixelFormat = PixelFormat::bgra8Unorm;
        return descriptor;
    };
    ASSERT_TRUE(device->makeRenderPipelineState(valid()));

    auto unsupportedSamples = valid();
    // 3 is among the counts the capability test shows are refused.
    unsupportedSamples.rasterSampleCount = 3;
    auto swappedStages = valid();
    std::swap(swappedStages.vertexFunction, swappedStages.fragmentFunction);
    auto noFormat = valid();
    noFormat.colorAttachments[0].pixelFormat = PixelFormat::invalid;
    auto noFragment = valid();
    noFragment.fragmentFunction = nullptr;
    for (const auto& descriptor : {unsupportedSamples, swappedStages, noFormat, noFragment})
        EXPECT_FALSE(device->makeRenderPipelineState(descriptor));

    // A compute pipeline needs a kernel function; a vertex function or null gives null.
    EXPECT_FALSE(device->makeComputePipelineState(library->makeFunction("vertex_test_quad")));
    EXPECT_FALSE(device->makeComputePipelineState(nullptr));
}

TEST(GpuBindings, TableKeepsStagesApart) {
    // Every index of every stage has its own binding below the set's size.
    std::vector<uint32_t> render;
    for (uint32_t i = 0; i < bindings::vertexBufferCount; ++i)
        render.push_back(bindings::vertexBuffer(i));
    for (uint32_t i = 0; i < bindings::fragmentBufferCount; ++i)
        render.push_back(bindings::fragmentBuffer(i));
    for (uint32_t i = 0; i < bindings::fragmentTextureCount; ++i)
        render.push_back(bindings::fragmentTexture(i));
    for (uint32_t i = 0; i < bindings::fragmentSamplerCount; ++i)
        render.push_back(bindings::fragmentSampler(i));
    render.insert(render.end(),
                  {bindings::destinationInput, bindings::destinationTexture, bindings::renderFetchSampler});
    // Sorting puts equal bindings next to each other, so adjacent_find finding nothing means no
    // two are the same, and back() is the largest.
    std::sort(render.begin(), render.end());
    EXPECT_EQ(std::adjacent_find(render.begin(), render.end()), render.end());
    EXPECT_LT(render.back(), bindings::renderBindingCount);
}

} // namespace
} // namespace quorbel::gpu::testing
