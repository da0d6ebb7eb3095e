/*
 * Implements the GpuTest fixture and its helpers. SetUp turns validation on through the
 * environment, gets the system default device with a queue and the default shader library, and
 * records the validation message count; TearDown fails the test if that count has grown. The
 * helpers build BGRA8 targets, source-over pipelines, pixel-space quads and single-attachment
 * render passes. They also read textures back to CPU pixels, write PNG files with libpng and
 * compare pixels within a per-channel tolerance.
 */
#include "tests/gpu/GpuTestSupport.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quorbel::gpu::testing {

void GpuTest::SetUp() {
    // Set before the device is made, overwriting any existing value; the assertion below confirms
    // validation actually came on.
    setenv("QUORBEL_GPU_VALIDATION", "1", 1);
    device = Device::systemDefault();
    ASSERT_TRUE(device) << "no Vulkan 1.3 device";
    ASSERT_TRUE(device->isValidationEnabled());
    queue = device->makeCommandQueue();
    library = device->makeDefaultLibrary();
    // Only messages raised after this point count against the test.
    validationMessagesBefore_ = device->validationMessageCount();
}

void GpuTest::TearDown() {
    // device is null if SetUp stopped at its first assertion.
    if (device) {
        EXPECT_EQ(device->validationMessageCount(), validationMessagesBefore_)
            << "Vulkan validation messages";
    }
}

std::shared_ptr<Texture> GpuTest::makeTarget(size_t width, size_t height, size_t sampleCount,
                                             TextureUsage usage) {
    auto descriptor = TextureDescriptor::texture2DDescriptor(PixelFormat::bgra8Unorm, width, height, false);
    descriptor.usage = usage;
    if (sampleCount > 1) {
        descriptor.textureType = TextureType::type2DMultisample;
        descriptor.sampleCount = sampleCount;
        // Multisample targets need the multisample type and are made private; with one sample the
        // descriptor keeps its defaults.
        descriptor.storageMode = StorageMode::private_;
    }
    return device->makeTexture(descriptor);
}

void GpuTest::enableSourceOver(RenderPipelineDescriptor& descriptor) {
    auto& color = descriptor.colorAttachments[0];
    color.isBlendingEnabled = true;
    color.sourceRGBBlendFactor = BlendFactor::one;
    color.sourceAlphaBlendFactor = BlendFactor::one;
    // Result = source + destination * (1 - source alpha). Example: yellow (0.5,0.5,0,0.5) over the
    // clear (0.2,0.4,0.8,1) gives red 0.5 + 0.2 * 0.5 = 0.6.
    color.destinationRGBBlendFactor = BlendFactor::oneMinusSourceAlpha;
    color.destinationAlphaBlendFactor = BlendFactor::oneMinusSourceAlpha;
}

std::shared_ptr<RenderPipelineState> GpuTest::makePipeline(const std::string& vertex,
                                                           const std::string& fragment, size_t sampleCount) {
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->makeFunction(vertex);
    descriptor.fragmentFunction = library->makeFunction(fragment);
    descriptor.rasterSampleCount = sampleCount;
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::bgra8Unorm;
    enableSourceOver(descriptor);
    return device->makeRenderPipelineState(descriptor);
}

std::shared_ptr<Buffer> GpuTest::makeQuad(float x0, float y0, float x1, float y1, const float color[4]) {
    // Corners carry UVs from (0,0) to (1,1), so a sampled texture spans the whole rectangle, and
    // all four share one colour.
    const Vertex vertices[4] = {
        {{x0, y0}, {0, 0}, {color[0], color[1], color[2], color[3]}},
        {{x1, y0}, {1, 0}, {color[0], color[1], color[2], color[3]}},
        {{x0, y1}, {0, 1}, {color[0], color[1], color[2], color[3]}},
        {{x1, y1}, {1, 1}, {color[0], color[1], color[2], color[3]}},
    };
    return device->makeBuffer(vertices, sizeof(vertices));
}

void GpuTest::drawQuad(RenderCommandEncoder& encoder, const std::shared_ptr<Buffer>& quad, size_t width,
                       size_t height, size_t instances) {
    const float viewport[2] = {float(width), float(height)};
    encoder.setVertexBuffer(quad, 0, 0);
    encoder.setVertexBytes(viewport, sizeof(viewport), 1);
    // Four strip vertices make two triangles, drawn once per instance.
    encoder.drawPrimitives(PrimitiveType::triangleStrip, 0, 4, instances);
}

RenderPassDescriptor GpuTest::passFor(const std::shared_ptr<Texture>& target, LoadAction load,
                                      ClearColor clear) {
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = load;
    // Always stored, so what the pass draws can be read back afterwards.
    pass.colorAttachments[0].storeAction = StoreAction::store;
    pass.colorAttachments[0].clearColor = clear;
    return pass;
}

std::vector<BGRA> GpuTest::readPixels(const std::shared_ptr<Texture>& texture) {
    // Assumes 4 bytes per pixel at level 0; a 16 by 8 target gives 128 pixels and 64 bytes per
    // row.
    std::vector<BGRA> pixels(texture->width() * texture->height());
    texture->getBytes(pixels.data(), texture->width() * 4,
                      Region::make2D(0, 0, texture->width(), texture->height()), 0);
    return pixels;
}

void GpuTest::savePNG(const std::string& name, const std::shared_ptr<Texture>& texture) {
    const char* root = std::getenv("QUORBEL_TEST_OUTPUT");
    // The environment variable, when set, overrides the build-time default folder.
    const std::filesystem::path folder = std::filesystem::path(root ? root : QUORBEL_TEST_OUTPUT) / "gpu";
    std::filesystem::create_directories(folder);
    const auto pixels = readPixels(texture);
    std::vector<uint8_t> rgba;
    for (const auto& p : pixels)
        rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(texture->width());
    image.height = uint32_t(texture->height());
    image.format = PNG_FORMAT_RGBA;
    // The zero row stride lets libpng derive rows from the width and format.
    png_image_write_to_file(&image, (folder / (name + ".png")).c_str(), 0, rgba.data(), 0, nullptr);
}

::testing::AssertionResult near(BGRA actual, BGRA expected, int tolerance) {
    // Channels are compared as int so the difference cannot wrap around. Example: 250 against 252
    // passes at the default tolerance 2.
    auto close = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (close(actual.b, expected.b) && close(actual.g, expected.g) && close(actual.r, expected.r) &&
        close(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "BGRA (" << int(actual.b) << "," << int(actual.g) << "," << int(actual.r) << ","
           << int(actual.a) << ") expected (" << int(expected.b) << "," << int(expected.g) << ","
           << int(expected.r) << "," << int(expected.a) << ")";
}

} // namespace quorbel::gpu::testing
