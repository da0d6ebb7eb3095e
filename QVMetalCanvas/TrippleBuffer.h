#pragma once

#include "platform/foundation/DispatchSemaphore.h"

#include <memory>

namespace quorbel::gpu {
class Buffer;
class Device;
} // namespace quorbel::gpu

// The frame gate: at most maxInflightBuffers frames are encoded but not yet completed by the GPU. It also
// holds the index buffer shared by every quad of the context.
class TrippleBuffer {
public:
    // Geometry shared by every quad: six 16-bit indices 0, 1, 2, 2, 3, 0 over the corners (0,0), (w,0),
    // (w,h), (0,h).
    class Common {
    public:
        explicit Common(quorbel::gpu::Device& device);
        std::shared_ptr<quorbel::gpu::Buffer> quadIndexBuffer;
        int indicesCount = 6;
    };

    explicit TrippleBuffer(quorbel::gpu::Device& device);

    quorbel::gpu::Device* device = nullptr;
    std::shared_ptr<quorbel::foundation::DispatchSemaphore> frameBoundarySemaphore;
    int maxInflightBuffers = 3;
    std::shared_ptr<Common> common;
};
