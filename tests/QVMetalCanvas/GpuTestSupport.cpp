/*
 * Supplies the shared GPU test fixture and its helpers. A static initializer sets the validation
 * variable before any test runs. SetUp builds a KRContext and records the device's validation
 * message count, and TearDown drains the queue and expects that count to be unchanged. makeTarget
 * and makeTexture make bgra8Unorm textures, and renderFrame drives one update, encode, commit,
 * didRender and wait cycle over a node tree. readPixels and saveSnapshot copy the result back into
 * memory or out to a PNG.
 */
#include "GpuTestSupport.h"

#include "platform/graphics/ImageCodec.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gpu = quorbel::gpu;

namespace enginetest {

void enableValidation() {
    // The last argument 0 keeps any value already set in the environment, so an explicit setting
    // there wins; if that setting turns validation off, SetUp's assertion fails.
    setenv("QUORBEL_GPU_VALIDATION", "1", 0);
}

namespace {
// Runs during static initialization of this file, before main and so before any fixture builds a
// context.
const bool kValidationRequested = (enableValidation(), true);
}

void GpuTest::SetUp() {
    (void)kValidationRequested;
    context = std::make_shared<KRContext>();
    ASSERT_TRUE(context->device->isValidationEnabled());
    // Messages are counted as a change from this point, so ones raised before the test began are
    // not charged to it.
    validationMessagesAtStart_ = context->device->validationMessageCount();
}

void GpuTest::TearDown() {
    if (context) {
        // Waiting first lets messages from work still in flight arrive before the count is
        // compared.
        finishQueue(*context);
        EXPECT_EQ(context->device->validationMessageCount(), validationMessagesAtStart_)
            << "the GPU layer reported validation messages";
    }
}

std::shared_ptr<gpu::Texture> makeTarget(KRContext& context, size_t width, size_t height,
                                         size_t sampleCount) {
    auto descriptor =
        gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::bgra8Unorm, width, height, false);
    descriptor.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
    // Multisample targets also get private storage; their pixels are then read from a resolve
    // texture passed to renderFrame.
    if (sampleCount > 1) {
        descriptor.textureType = gpu::TextureType::type2DMultisample;
        descriptor.sampleCount = sampleCount;
        descriptor.storageMode = gpu::StorageMode::private_;
    }
    return context.device->makeTexture(descriptor);
}

std::shared_ptr<gpu::Texture> makeTexture(KRContext& context, size_t width, size_t height,
                                          const std::vector<Bgra>& pixels, gpu::TextureUsage usage) {
    auto descriptor =
        gpu::TextureDescriptor::texture2DDescriptor(gpu::PixelFormat::bgra8Unorm, width, height, false);
    descriptor.usage = usage;
    auto texture = context.device->makeTexture(descriptor);
    // Rows are 4 bytes per pixel with no padding, e.g. 8 bytes for width 2; pixels must hold at
    // least width times height entries.
    texture->replace(gpu::Region::make2D(0, 0, width, height), 0, pixels.data(), 4 * width);
    return texture;
}

std::vector<Bgra> readPixels(const gpu::Texture& texture) {
    // Pixel (x, y) lands at index y * width + x.
    std::vector<Bgra> pixels(texture.width() * texture.height());
    texture.getBytes(pixels.data(), 4 * texture.width(),
                     gpu::Region::make2D(0, 0, texture.width(), texture.height()), 0);
    return pixels;
}

std::shared_ptr<const quorbel::graphics::Image> makeImage(int width, int height,
                                                          const std::vector<std::array<uint8_t, 4>>& rgba) {
    std::vector<uint8_t> bytes;
    for (const auto& p : rgba) {
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return quorbel::graphics::Image::create(width, height, bytes);
}

void renderFrame(KRContext& context, RenderNode& root, const std::shared_ptr<gpu::Texture>& target,
                 gpu::ClearColor clear, const std::shared_ptr<gpu::Texture>& resolve) {
    // update runs before encoding, and didRender runs after commit but before the wait, so both
    // hooks fire once per frame in that order.
    root.update();
    auto commandBuffer = context.commandQueue->makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    auto& attachment = pass.colorAttachments[0];
    attachment.texture = target;
    // Clearing on load makes each frame start from `clear` rather than from the previous frame's
    // pixels.
    attachment.loadAction = gpu::LoadAction::clear;
    attachment.clearColor = clear;
    attachment.storeAction = gpu::StoreAction::store;
    if (resolve) {
        attachment.resolveTexture = resolve;
        attachment.storeAction = gpu::StoreAction::storeAndMultisampleResolve;
    }
    auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
    encoder->setFragmentSamplerState(context.pipelineStates->defaultSampler(), 0);
    root.render(*encoder);
    encoder->endEncoding();
    commandBuffer->commit();
    root.didRender();
    commandBuffer->waitUntilCompleted();
}

void finishQueue(KRContext& context) {
    auto commandBuffer = context.commandQueue->makeCommandBuffer();
    if (commandBuffer) {
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
}

void saveSnapshot(const std::string& name, const gpu::Texture& texture) {
    const auto pixels = readPixels(texture);
    std::vector<std::array<uint8_t, 4>> rgba;
    for (const auto& p : pixels) {
        // Swaps channels 0 and 2, turning BGRA into the RGBA order makeImage expects.
        rgba.push_back({p[2], p[1], p[0], p[3]});
    }
    auto image = makeImage(static_cast<int>(texture.width()), static_cast<int>(texture.height()), rgba);
    const char* outputDir = std::getenv("QUORBEL_TEST_OUTPUT");
    // The environment variable, when set, overrides the compiled-in default folder.
    std::filesystem::path dir = outputDir ? outputDir : QUORBEL_TEST_OUTPUT;
    dir /= "QVMetalCanvas";
    std::filesystem::create_directories(dir);
    // If encoding fails nothing is written; an existing file with the same name is overwritten.
    if (auto png = quorbel::graphics::encodePNG(*image)) {
        std::ofstream(dir / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

} // namespace enginetest
