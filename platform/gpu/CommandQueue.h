/*
 * Creates command buffers on a shared device context. Each command buffer keeps a shared_ptr back
 * to its queue through shared_from_this, so the queue must already be owned by a shared_ptr when
 * makeCommandBuffer is called.
 */
#pragma once

#include <memory>
#include <string>

namespace quorbel::gpu {

class CommandBuffer;
class Device;
class DeviceContext;

class CommandQueue : public std::enable_shared_from_this<CommandQueue> {
public:
    explicit CommandQueue(std::shared_ptr<DeviceContext> context);
    ~CommandQueue();

    // Nil only when the device has been lost.
    std::shared_ptr<CommandBuffer> makeCommandBuffer();
    std::string label;

    DeviceContext& context() const { return *context_; }

private:
    std::shared_ptr<DeviceContext> context_;
};

} // namespace quorbel::gpu
