#pragma once

// Steps that the brush generators share: their textures, the stamp transforms and the instanced draw.

#include "QVMetalCanvas/KRMath.h"
#include "platform/gpu/Types.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace quorbel::gpu {
class Buffer;
class RenderCommandEncoder;
class Texture;
} // namespace quorbel::gpu

class BrushInstanceBuffers;
class KRContext;

namespace brushstamping {

// Pixels of one side of a texture of float size `side`: truncated; none for a side that is not finite,
// below one pixel or beyond what a texture can hold.
std::optional<size_t> pixelSide(float side);

// A 2-D texture of the context's pixel format, `size` truncated to whole pixels; nil when a side is unusable
// or the device makes none. With a `sampleCount` above one it is a multisample texture of that many samples.
std::shared_ptr<quorbel::gpu::Texture> makeTexture(KRContext& context, float2 size,
                                                   quorbel::gpu::TextureUsage usage,
                                                   quorbel::gpu::StorageMode storage, int sampleCount = 1);

// Bytes of `count` stamp matrices.
constexpr size_t transformsLength(int count) {
    return static_cast<size_t>(count < 0 ? 0 : count) * sizeof(float3x3);
}

// The translation that puts the centre of a quad of `quadSize` on `point`.
float3x3 stampTransform(float2 point, float2 quadSize);

// Moves the queued stamps into a buffer for this frame: grows the capacity to n + 1 matrices when n stamps
// exceed it (it never shrinks), takes a buffer no frame in flight reads, copies the matrices to its start,
// sets `count` to n and empties the queue.
void upload(BrushInstanceBuffers& buffers, std::vector<float3x3>& queue,
            std::shared_ptr<quorbel::gpu::Buffer>& buffer, int& capacity, int& count);

// The pixels of a `width` x `height` target that stamps of a quad of `quadSize` placed by `transforms` can
// touch, drawn with the viewport `viewport` (the size sent to the vertex function, mapped onto the whole
// target): the bounding box of every pixel a stamp's quad overlaps, clipped to the target. Zero-sized when
// no stamp reaches the target; the whole target when a position is not finite.
quorbel::gpu::Region stampsRegion(const std::vector<float3x3>& transforms, float2 quadSize, float2 viewport,
                                  size_t width, size_t height);

// One instanced draw of the shared quad indices.
void drawStamps(KRContext& context, quorbel::gpu::RenderCommandEncoder& encoder, int instanceCount);

} // namespace brushstamping
