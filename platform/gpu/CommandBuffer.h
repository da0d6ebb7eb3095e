#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class RenderCommandEncoder;
class ComputeCommandEncoder;
class BlitCommandEncoder;
class Drawable;
class CommandQueue;
struct RenderPassDescriptor;

// Command buffers of one queue execute in commit order and each sees the results of the ones committed
// before it. Every resource an encoder was given stays alive until the command buffer has completed.
class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    using Handler = std::function<void(CommandBuffer&)>;

    struct Impl;
    CommandBuffer(std::unique_ptr<Impl> impl);
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    // One encoder at a time; the previous one must have ended. Nil when the descriptor has no usable
    // colour attachment or the command buffer was already committed.
    std::shared_ptr<RenderCommandEncoder> makeRenderCommandEncoder(const RenderPassDescriptor& descriptor);
    std::shared_ptr<ComputeCommandEncoder> makeComputeCommandEncoder();
    std::shared_ptr<BlitCommandEncoder> makeBlitCommandEncoder();

    // Shows the drawable's texture on its layer's presentation surface once this command buffer's work is
    // done (in queue order).
    void present(const std::shared_ptr<Drawable>& drawable);
    // Runs on the device's completion thread, never on the committing thread, in commit order; also when
    // the device was lost (status() is then error).
    void addCompletedHandler(Handler handler);
    void commit();
    // Returns once the command buffer has completed and its completed handlers have run; at once when it
    // was never committed or when called from a completion handler.
    void waitUntilCompleted();

    CommandBufferStatus status() const;
    // Set when the status is error.
    std::optional<std::string> error() const;
    std::shared_ptr<CommandQueue> commandQueue() const;
    std::string label;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
