/*
 * Helpers shared by the brush generators: they size and create the textures, turn stamp points
 * into translation matrices, copy queued matrices into a per-frame instance buffer, find the
 * target rectangle the stamps can reach, and issue the instanced quad draw. A generator queues
 * matrices from stampTransform, calls stampsRegion before upload (upload empties the queue), then
 * passes upload's count to drawStamps.
 */
#include "QVMetalCanvas/BrushStamping.h"

#include "QVMetalCanvas/BrushInstanceBuffers.h"
#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu = quorbel::gpu;

namespace brushstamping {

namespace {
// Far beyond any texture a device makes, and safely representable as a whole number.
constexpr float kLargestSide = 1 << 20;
} // namespace

// Truncates toward zero: 12.7 gives 12, while 0.5, NaN or anything above 2^20 gives nothing.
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
    // Only above one sample does the descriptor become a multisample type; otherwise it stays the
    // plain 2-D type.
    if (sampleCount > 1) {
        descriptor.textureType = gpu::TextureType::type2DMultisample;
        descriptor.sampleCount = static_cast<size_t>(sampleCount);
    }
    descriptor.usage = usage;
    descriptor.storageMode = storage;
    return context.device->makeTexture(descriptor);
}

float3x3 stampTransform(float2 point, float2 quadSize) {
    // Subtracting half the quad moves its top-left corner, so point (50, 50) with a 10 x 10 quad
    // gives a translation of (45, 45).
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
        // When the pool gives no buffer, the previous one is kept; if that one is shorter than n
        // matrices, count stays 0 and the queued stamps are dropped along with the queue.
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

gpu::Region stampsRegion(const std::vector<float3x3>& transforms, float2 quadSize, float2 viewport,
                         size_t width, size_t height) {
    const auto whole = gpu::Region::make2D(0, 0, width, height);
    if (transforms.empty()) {
        return gpu::Region::make2D(0, 0, 0, 0);
    }
    // Transforms are in viewport units, so each corner is scaled to target pixels: a 100 x 100
    // viewport on a 200 x 200 target gives 2, and a 10 x 10 quad translated to (45, 45) spans
    // pixels 90 to 110, a region at (90, 90) of 20 x 20.
    const float scaleX = static_cast<float>(width) / viewport.x;
    const float scaleY = static_cast<float>(height) / viewport.y;
    float left = INFINITY;
    float top = INFINITY;
    float right = -INFINITY;
    float bottom = -INFINITY;
    for (const auto& m : transforms) {
        for (const float2 corner : {float2{0, 0}, float2{quadSize.x, 0}, quadSize, float2{0, quadSize.y}}) {
            const float3 p = m * float3{corner.x, corner.y, 1};
            const float x = p.x * scaleX;
            const float y = p.y * scaleY;
            if (!std::isfinite(x) || !std::isfinite(y)) {
                return whole;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Every pixel the quads overlap, so that no rasterisation rule can reach outside the region.
    const auto clampedX = [&](float x) { return static_cast<size_t>(std::clamp(x, 0.0f, float(width))); };
    const auto clampedY = [&](float y) { return static_cast<size_t>(std::clamp(y, 0.0f, float(height))); };
    const size_t x0 = clampedX(std::floor(left));
    const size_t x1 = clampedX(std::ceil(right));
    const size_t y0 = clampedY(std::floor(top));
    const size_t y1 = clampedY(std::ceil(bottom));
    // Quads lying wholly beyond one side clamp both edges to the same border, which gives an empty
    // region.
    if (x1 <= x0 || y1 <= y0) {
        return gpu::Region::make2D(0, 0, 0, 0);
    }
    return gpu::Region::make2D(x0, y0, x1 - x0, y1 - y0);
}

void drawStamps(KRContext& context, gpu::RenderCommandEncoder& encoder, int instanceCount) {
    // Uses the context's shared quad index buffer as 16-bit indices, drawn once per instance.
    const auto& common = *context.buffers->common;
    encoder.drawIndexedPrimitives(gpu::PrimitiveType::triangle, static_cast<size_t>(common.indicesCount),
                                  gpu::IndexType::uint16, common.quadIndexBuffer, 0,
                                  static_cast<size_t>(instanceCount));
}

} // namespace brushstamping
