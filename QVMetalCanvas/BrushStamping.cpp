#include "QVMetalCanvas/BrushStamping.h"

#include "QVMetalCanvas/BrushInstanceBuffers.h"
#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

#include <cmath>
#include <cstring>

namespace gpu = quorbel::gpu;

namespace brushstamping {

namespace {
// Far beyond any texture a device makes, and safely representable as a whole number.
constexpr float kLargestSide = 1 << 20;
} // namespace

std::optional<size_t> pixelSide(float side) {
    if (!std::isfinite(side) || side < 1 || side > kLargestSide) {
        return std::nullopt;
    }
    return static_cast<size_t>(side);
}

std::shared_ptr<gpu::Texture> makeTexture(KRContext& context, float2 size, gpu::TextureUsage usage,
                                          gpu::StorageMode storage, int sampleCount) {
    const auto width = pixelSide(size.x);
    const auto height = pixelSide(size.y);
    if (!width || !height) {
        return nullptr;
    }
    auto descriptor = gpu::TextureDescriptor::texture2DDescriptor(context.options->colorPixelFormat, *width,
                                                                  *height, false);
    if (sampleCount > 1) {
        descriptor.textureType = gpu::TextureType::type2DMultisample;
        descriptor.sampleCount = static_cast<size_t>(sampleCount);
    }
    descriptor.usage = usage;
    descriptor.storageMode = storage;
    return context.device->makeTexture(descriptor);
}

float3x3 stampTransform(float2 point, float2 quadSize) {
    return float3x3Translation(point.x - 0.5f * quadSize.x, point.y - 0.5f * quadSize.y);
}

void upload(BrushInstanceBuffers& buffers, std::vector<float3x3>& queue, std::shared_ptr<gpu::Buffer>& buffer,
            int& capacity, int& count) {
    const int n = static_cast<int>(queue.size());
    count = 0;
    if (n > 0) {
        if (n > capacity) {
            capacity = n + 1;
        }
        if (auto writable = buffers.writable(buffer, transformsLength(capacity))) {
            buffer = writable;
        }
        if (buffer && buffer->length() >= transformsLength(n)) {
            std::memcpy(buffer->contents(), queue.data(), transformsLength(n));
            count = n;
        }
    }
    queue.clear();
}

void drawStamps(KRContext& context, gpu::RenderCommandEncoder& encoder, int instanceCount) {
    const auto& common = *context.buffers->common;
    encoder.drawIndexedPrimitives(gpu::PrimitiveType::triangle, static_cast<size_t>(common.indicesCount),
                                  gpu::IndexType::uint16, common.quadIndexBuffer, 0,
                                  static_cast<size_t>(instanceCount));
}

} // namespace brushstamping
