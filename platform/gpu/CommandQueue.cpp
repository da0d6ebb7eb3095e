#include "platform/gpu/CommandQueue.h"

#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

CommandQueue::CommandQueue(std::shared_ptr<DeviceContext> context) : context_(std::move(context)) {}
CommandQueue::~CommandQueue() = default;

std::shared_ptr<CommandBuffer> CommandQueue::makeCommandBuffer() {
    if (context_->lost.load())
        return nullptr;
    auto impl = std::make_unique<CommandBuffer::Impl>();
    impl->queue = shared_from_this();
    impl->context = context_;
    impl->lease = context_->acquireLease();
    beginOneTimeCommands(impl->lease.commandBuffer);
    // Orders this command buffer after everything submitted before it, on any queue of the device.
    fullBarrier(impl->lease.commandBuffer);
    impl->recording = true;
    return std::make_shared<CommandBuffer>(std::move(impl));
}

} // namespace quorbel::gpu
