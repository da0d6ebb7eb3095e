/*
 * Scales a texture with a separable Lanczos compute kernel in two dispatches on one encoder. The
 * horizontal pass goes from the source into a float intermediate sized destination width by source
 * height. The vertical pass goes from that intermediate into the destination. Both passes run the
 * same kernel, told the scale and axis through a 16-byte parameter block. This code only encodes;
 * the caller commits. A false return means nothing was encoded.
 */
#include "QVMetalCanvas/BrushLanczosScale.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gpu = quorbel::gpu;

namespace {

constexpr const char* kKernel = "compute_lanczos_scale";

// The padding field keeps the block at the 16 bytes the static_assert checks.
struct PassParameters {
    float scale;
    int32_t axis;
    // Set only for the vertical pass, the one that writes the destination.
    int32_t clampToAlpha;
    int32_t unused;
};
static_assert(sizeof(PassParameters) == 16);

// The kernel spans 6 / scale source pixels when shrinking; below this factor even the largest texture
// shrinks to less than a pixel, and the span would grow without bound.
constexpr double kSmallestScale = 1.0 / 65536;

bool usableScale(double scale) {
    // The float check matters because the kernel receives a float. A double such as 1e40 passes
    // isfinite but becomes infinity as a float.
    return std::isfinite(scale) && scale >= kSmallestScale && std::isfinite(static_cast<float>(scale));
}

} // namespace

BrushLanczosScale::BrushLanczosScale(KRContext* context) : context_(context) {}

bool BrushLanczosScale::encode(gpu::CommandBuffer& commandBuffer, const std::shared_ptr<gpu::Texture>& source,
                               const std::shared_ptr<gpu::Texture>& destination) {
    if (!source || !destination) {
        return false;
    }
    // The scale is destination size over source size: a 512-wide source into 128 columns gives
    // 0.25. A zero-sized source yields infinity or NaN, which usableScale rejects.
    return encode(commandBuffer, source, destination,
                  static_cast<double>(destination->width()) / static_cast<double>(source->width()),
                  static_cast<double>(destination->height()) / static_cast<double>(source->height()));
}

bool BrushLanczosScale::encode(gpu::CommandBuffer& commandBuffer, const std::shared_ptr<gpu::Texture>& source,
                               const std::shared_ptr<gpu::Texture>& destination, double scaleX,
                               double scaleY) {
    if (!source || !destination || !usableScale(scaleX) || !usableScale(scaleY)) {
        return false;
    }
    auto pipeline = context_->pipelineStates->computePipelineState({kKernel});
    if (!pipeline) {
        return false;
    }
    // The horizontal pass keeps full precision for the vertical one.
    auto descriptor = gpu::TextureDescriptor::texture2DDescriptor(
        gpu::PixelFormat::rgba32Float, destination->width(), source->height(), false);
    descriptor.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;
    descriptor.storageMode = gpu::StorageMode::private_;
    // A new intermediate is made on every call. Its private storage means only the GPU touches it.
    auto intermediate = context_->device->makeTexture(descriptor);
    if (!intermediate) {
        return false;
    }
    auto encoder = commandBuffer.makeComputeCommandEncoder();
    if (!encoder) {
        return false;
    }
    // Each threadgroup is one execution width wide and as tall as the thread limit allows. A width
    // of 32 with a limit of 1024 gives 32×32 groups. max(1, …) guards against either query
    // returning zero.
    const size_t w = std::max<size_t>(1, pipeline->threadExecutionWidth());
    const gpu::Size group{w, std::max<size_t>(1, pipeline->maxTotalThreadsPerThreadgroup() / w), 1};
    // Ceiling division covers the edge pixels. A target 100 wide with groups 32 wide gets 4
    // groups, 128 columns of threads.
    const auto groupsFor = [&](const gpu::Texture& target) {
        return gpu::Size{(target.width() + group.width - 1) / group.width,
                         (target.height() + group.height - 1) / group.height, 1};
    };

    encoder->setComputePipelineState(pipeline);
    const PassParameters horizontal{static_cast<float>(scaleX), 0, 0, 0};
    encoder->setTexture(source, 0);
    encoder->setTexture(intermediate, 1);
    encoder->setBytes(&horizontal, sizeof(horizontal), 0);
    encoder->dispatchThreadgroups(groupsFor(*intermediate), group);

    // This pass reads the intermediate written above, so it has to be dispatched after the
    // horizontal pass on the same encoder.
    const PassParameters vertical{static_cast<float>(scaleY), 1, 1, 0};
    encoder->setTexture(intermediate, 0);
    encoder->setTexture(destination, 1);
    encoder->setBytes(&vertical, sizeof(vertical), 0);
    encoder->dispatchThreadgroups(groupsFor(*destination), group);
    encoder->endEncoding();
    return true;
}
