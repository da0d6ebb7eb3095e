/*
 * Encodes a separable Gaussian blur as two passes of one compute kernel. The first pass runs
 * horizontally, from the source region into one scratch texture. The second runs vertically, from
 * that texture into a result texture, and applies the optional tint. make builds the pipeline once
 * and returns null when the device, default library, kernel function or pipeline is missing. Both
 * textures are kept and reused while the region size stays the same, so a texture that encode
 * returned is written over by the next encode.
 */
#include "platform/ui/containers/GpuGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Library.h"
#include "platform/gpu/Texture.h"

namespace quorbel::ui {

namespace {
// Looked up by name in the device's default library.
constexpr const char* kKernel = "visual_effect_blur";

// Handed to the kernel as raw bytes, so its layout must match the kernel's argument struct: offset
// and size of the region, step direction with radius and a tint flag, sigma in the first float,
// and the premultiplied tint.
struct Parameters {
    std::int32_t offsetAndSize[4];
    std::int32_t directionRadius[4];
    float sigma[4];
    float tint[4];
};
} // namespace

std::unique_ptr<GpuGaussianBlur> GpuGaussianBlur::make(std::shared_ptr<gpu::Device> device) {
    if (!device)
        return nullptr;
    auto library = device->makeDefaultLibrary();
    auto function = library ? library->findFunction(kKernel) : nullptr;
    if (!function)
        return nullptr;
    auto pipeline = device->makeComputePipelineState(function);
    if (!pipeline)
        return nullptr;
    std::unique_ptr<GpuGaussianBlur> blur(new GpuGaussianBlur());
    blur->device_ = std::move(device);
    blur->pipeline_ = std::move(pipeline);
    return blur;
}

GpuGaussianBlur::~GpuGaussianBlur() = default;

std::shared_ptr<gpu::Texture> GpuGaussianBlur::texture(std::shared_ptr<gpu::Texture>& slot, int width,
                                                       int height) {
    // Same size reuses the slot. Otherwise a new texture replaces it; when makeTexture fails the
    // slot becomes null, and encode returns null.
    if (slot && slot->width() == static_cast<size_t>(width) && slot->height() == static_cast<size_t>(height))
        return slot;
    auto desc = gpu::TextureDescriptor::texture2DDescriptor(
        gpu::PixelFormat::rgba8Unorm, static_cast<size_t>(width), static_cast<size_t>(height), false);
    desc.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
    slot = device_->makeTexture(desc);
    return slot;
}

std::shared_ptr<gpu::Texture> GpuGaussianBlur::encode(gpu::CommandBuffer& commandBuffer,
                                                      const std::shared_ptr<gpu::Texture>& source,
                                                      PixelRect region, double sigma,
                                                      std::optional<Color> tint) {
    if (!source || region.width <= 0 || region.height <= 0)
        return nullptr;
    auto first = texture(horizontal_, region.width, region.height);
    auto second = texture(result_, region.width, region.height);
    if (!first || !second)
        return nullptr;
    // Three standard deviations, rounded up: sigma 2.5 gives 8, sigma 100 is clamped to 256, a
    // negative sigma to 0.
    int radius = std::clamp(static_cast<int>(std::ceil(3 * sigma)), 0, 256);
    Color t = tint.value_or(Color::clear());
    auto encoder = commandBuffer.makeComputeCommandEncoder();
    if (!encoder)
        return nullptr;
    encoder->setComputePipelineState(pipeline_);
    auto pass = [&](const std::shared_ptr<gpu::Texture>& in, const std::shared_ptr<gpu::Texture>& out, int dx,
                    int dy, int ox, int oy, bool applyTint) {
        // The tint is premultiplied to match the source: (1, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5).
        // Its flag is set only on the second pass, and only when a tint was given.
        Parameters p{{ox, oy, region.width, region.height},
                     {dx, dy, radius, applyTint && tint ? 1 : 0},
                     {static_cast<float>(sigma), 0, 0, 0},
                     {static_cast<float>(t.r * t.a), static_cast<float>(t.g * t.a),
                      static_cast<float>(t.b * t.a), static_cast<float>(t.a)}};
        encoder->setTexture(in, 0);
        encoder->setTexture(out, 1);
        encoder->setBytes(&p, sizeof(p), 0);
        // One thread per region pixel, in groups of 8 by 8.
        encoder->dispatchThreads({static_cast<size_t>(region.width), static_cast<size_t>(region.height), 1},
                                 {8, 8, 1});
    };
    // Only the first pass reads at the region's offset; the scratch texture is already
    // region-sized, so the second pass reads from its origin.
    pass(source, first, 1, 0, region.x, region.y, false);
    pass(first, second, 0, 1, 0, 0, true);
    encoder->endEncoding();
    return second;
}

} // namespace quorbel::ui
