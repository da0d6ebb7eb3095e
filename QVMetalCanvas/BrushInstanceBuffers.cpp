/*
 * Counts GPU readers per buffer in a map guarded by a mutex. The map sits behind a shared_ptr that
 * completion handlers also hold, so it stays alive for handlers that fire on other threads.
 * writable picks an idle buffer, and markInFlight raises a count and schedules its decrement for
 * completion. The pool keeps every buffer it created or saw marked.
 */
#include "QVMetalCanvas/BrushInstanceBuffers.h"

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"

#include <algorithm>

namespace gpu = quorbel::gpu;

BrushInstanceBuffers::BrushInstanceBuffers(gpu::Device& device)
    : device_(&device), shared_(std::make_shared<Shared>()) {}

std::shared_ptr<gpu::Buffer> BrushInstanceBuffers::writable(const std::shared_ptr<gpu::Buffer>& current,
                                                            size_t length) {
    std::lock_guard lock(shared_->mutex);
    const auto idle = [&](const gpu::Buffer& buffer) { return shared_->readers.count(&buffer) == 0; };
    // Buffers only grow, so idle ones too small for this request are of no further use.
    std::erase_if(pool_, [&](const auto& buffer) { return buffer->length() < length && idle(*buffer); });
    // Reusing current first keeps the caller on the same buffer while nothing reads it.
    if (current && current->length() >= length && idle(*current)) {
        return current;
    }
    for (const auto& buffer : pool_) {
        // current is skipped because it already failed the test above.
        if (buffer != current && buffer->length() >= length && idle(*buffer)) {
            return buffer;
        }
    }
    // A failed allocation returns null and is not pooled.
    auto fresh = device_->makeBuffer(length, 0);
    if (fresh) {
        pool_.push_back(fresh);
    }
    return fresh;
}

void BrushInstanceBuffers::markInFlight(const std::shared_ptr<gpu::Buffer>& buffer,
                                        gpu::CommandBuffer& commandBuffer) {
    if (!buffer) {
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        // A count rather than a flag, because several command buffers in flight may read the same
        // buffer.
        ++shared_->readers[buffer.get()];
        if (std::find(pool_.begin(), pool_.end(), buffer) == pool_.end()) {
            pool_.push_back(buffer);
        }
    }
    // The handler keeps the buffer alive, so its address cannot be reused while it is still counted.
    commandBuffer.addCompletedHandler([shared = shared_, buffer](gpu::CommandBuffer&) {
        std::lock_guard lock(shared->mutex);
        auto it = shared->readers.find(buffer.get());
        // The entry is erased at zero, so idle() and isInFlight only need to test whether it is
        // present.
        if (it != shared->readers.end() && --it->second == 0) {
            shared->readers.erase(it);
        }
    });
}

bool BrushInstanceBuffers::isInFlight(const gpu::Buffer& buffer) const {
    std::lock_guard lock(shared_->mutex);
    return shared_->readers.count(&buffer) != 0;
}

size_t BrushInstanceBuffers::pooledCount() const {
    std::lock_guard lock(shared_->mutex);
    return pool_.size();
}
