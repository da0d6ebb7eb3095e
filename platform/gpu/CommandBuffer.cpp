/*
 * Implements the command buffer's life: it records from creation until commit, with at most one
 * encoder open at a time, and it suballocates small byte payloads from upload chunks it owns.
 * commit ends any open encoder and closes the Vulkan command buffer. It then hands the lease, the
 * retained resources and the upload chunks to a Submission. The submission's completion callback
 * sets the status, runs the completed handlers, then marks the buffer finished and wakes
 * waitUntilCompleted. Drawables queued by present are shown right after submission.
 */
#include "platform/gpu/CommandBuffer.h"

#include <cstring>

#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Drawable.h"
#include "platform/gpu/vulkan/Encoders.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

CommandBuffer::Impl::~Impl() {
    if (recording) {
        // Never committed: nothing was submitted, so the lease and the upload chunks are free again.
        vkEndCommandBuffer(lease.commandBuffer);
        context->recycle(lease);
        context->releaseUploadChunks(uploadChunks);
    }
}

// Reserves at least 4 bytes at the current offset, then rounds the next offset up to the storage
// buffer alignment. For example, with alignment 256, a 10-byte upload at offset 0 returns offset 0
// and moves the next offset to 256. Returns an empty Upload when no chunk can be acquired.
CommandBuffer::Impl::Upload CommandBuffer::Impl::upload(const void* bytes, size_t length) {
    const VkDeviceSize alignment = context->storageBufferAlignment;
    const VkDeviceSize size = std::max<VkDeviceSize>(length, 4);
    // A new chunk is taken when there is none yet or the reservation would run past the last
    // chunk's end; earlier chunks stay in the list.
    if (uploadChunks.empty() || uploadOffset + size > uploadChunks.back()->size) {
        auto chunk = context->acquireUploadChunk(size);
        if (!chunk)
            return {};
        uploadChunks.push_back(std::move(chunk));
        uploadOffset = 0;
    }
    auto& chunk = *uploadChunks.back();
    // A null pointer or zero length still reserves space but copies nothing.
    if (bytes && length)
        std::memcpy(static_cast<uint8_t*>(chunk.mapped) + uploadOffset, bytes, length);
    Upload result{chunk.buffer, uploadOffset};
    uploadOffset = (uploadOffset + size + alignment - 1) / alignment * alignment;
    return result;
}

CommandBuffer::CommandBuffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CommandBuffer::~CommandBuffer() = default;

std::shared_ptr<RenderCommandEncoder>
CommandBuffer::makeRenderCommandEncoder(const RenderPassDescriptor& descriptor) {
    if (!impl_->recording || impl_->encoderOpen)
        return nullptr;
    return makeRenderEncoder(shared_from_this(), descriptor);
}

std::shared_ptr<ComputeCommandEncoder> CommandBuffer::makeComputeCommandEncoder() {
    if (!impl_->recording || impl_->encoderOpen)
        return nullptr;
    return makeComputeEncoder(shared_from_this());
}

std::shared_ptr<BlitCommandEncoder> CommandBuffer::makeBlitCommandEncoder() {
    if (!impl_->recording || impl_->encoderOpen)
        return nullptr;
    return makeBlitEncoder(shared_from_this());
}

void CommandBuffer::present(const std::shared_ptr<Drawable>& drawable) {
    if (!impl_->recording || !drawable)
        return;
    impl_->drawables.push_back(drawable);
    // The drawable and its texture are kept alive with the submission until completion.
    impl_->retain(drawable);
    impl_->retain(drawable->texture());
}

void CommandBuffer::addCompletedHandler(Handler handler) {
    if (!handler)
        return;
    std::lock_guard lock(impl_->statusMutex);
    impl_->completedHandlers.push_back(std::move(handler));
}

void CommandBuffer::commit() {
    if (!impl_->recording)
        return;
    // An encoder left open is ended here so that its commands are recorded before the Vulkan
    // command buffer is closed.
    if (impl_->encoderOpen && impl_->endOpenEncoder)
        impl_->endOpenEncoder();
    impl_->recording = false;
    for (const auto& image : impl_->written)
        image->markWritten();
    impl_->written.clear();
    auto& context = *impl_->context;
    vkEndCommandBuffer(impl_->lease.commandBuffer);
    {
        std::lock_guard lock(impl_->statusMutex);
        impl_->status = CommandBufferStatus::committed;
    }

    Submission submission;
    submission.leases.push_back(impl_->lease);
    // Retained resources and upload chunks move into the submission, which holds them until the
    // GPU work is done.
    submission.retained = std::move(impl_->retained);
    submission.uploadChunks = std::move(impl_->uploadChunks);
    auto self = shared_from_this();
    submission.completed = [self](bool ok) {
        auto& impl = *self->impl_;
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(impl.statusMutex);
            impl.status = ok ? CommandBufferStatus::completed : CommandBufferStatus::error;
            if (!ok)
                impl.error = "the GPU device was lost";
            // Handlers are taken out under the lock but run outside it, so a handler may call
            // status() or error(), which lock the same mutex.
            handlers = std::move(impl.completedHandlers);
        }
        for (auto& handler : handlers)
            handler(*self);
        {
            std::lock_guard lock(impl.statusMutex);
            // finished is set only after every handler has run, and waitUntilCompleted waits for
            // it.
            impl.finished = true;
        }
        impl.statusChanged.notify_all();
    };

    // The queue mutex covers both submission and presentation, so no other commit can slip between
    // them.
    std::lock_guard queueLock(context.queueMutex());
    context.submit(std::move(submission));
    for (const auto& drawable : impl_->drawables) {
        auto layer = drawable->layer();
        if (layer && layer->presentationSurface)
            layer->presentationSurface->present(drawable->texture());
    }
    impl_->drawables.clear();
}

void CommandBuffer::waitUntilCompleted() {
    // Waiting here on the completion thread would block the very thread that must finish this
    // buffer.
    if (impl_->context->isCompletionThread())
        return;
    std::unique_lock lock(impl_->statusMutex);
    impl_->statusChanged.wait(
        lock, [&] { return impl_->status == CommandBufferStatus::notEnqueued || impl_->finished; });
}

CommandBufferStatus CommandBuffer::status() const {
    std::lock_guard lock(impl_->statusMutex);
    return impl_->status;
}

std::optional<std::string> CommandBuffer::error() const {
    std::lock_guard lock(impl_->statusMutex);
    return impl_->error;
}

std::shared_ptr<CommandQueue> CommandBuffer::commandQueue() const {
    return impl_->queue;
}

} // namespace quorbel::gpu
