#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorbel::gpu {
class Buffer;
class CommandBuffer;
class Device;
} // namespace quorbel::gpu

// Per-instance buffers that the processor rewrites every frame (stamp transforms, stamp colours). A buffer
// that a committed command buffer may still read is never handed out for writing again until that command
// buffer has completed, so the data of one frame cannot change under a frame still in flight. One pool serves
// one buffer role: it hands out any of its idle buffers.
class BrushInstanceBuffers {
public:
    explicit BrushInstanceBuffers(quorbel::gpu::Device& device);

    // A buffer of at least `length` bytes that no command buffer in flight reads: `current` itself when it
    // qualifies, otherwise an idle buffer of the pool or a new one. Nil only when the device makes none.
    std::shared_ptr<quorbel::gpu::Buffer> writable(const std::shared_ptr<quorbel::gpu::Buffer>& current,
                                                   size_t length);

    // Marks `buffer` as read by `commandBuffer` until it completes. Call before the command buffer commits.
    void markInFlight(const std::shared_ptr<quorbel::gpu::Buffer>& buffer,
                      quorbel::gpu::CommandBuffer& commandBuffer);

    bool isInFlight(const quorbel::gpu::Buffer& buffer) const;
    // Buffers the pool keeps, idle or in flight.
    size_t pooledCount() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        // Readers not yet completed, by buffer.
        std::unordered_map<const quorbel::gpu::Buffer*, int> readers;
    };

    quorbel::gpu::Device* device_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::shared_ptr<quorbel::gpu::Buffer>> pool_;
};
