/*
 * Buffer forwards its queries to Impl: contents() is the resource's mapped host pointer, while
 * length and options are stored on Impl itself.
 */
#include "platform/gpu/Buffer.h"

#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

Buffer::Buffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Buffer::~Buffer() = default;

void* Buffer::contents() const {
    return impl_->resource->mapped;
}
size_t Buffer::length() const {
    return impl_->length;
}
ResourceOptions Buffer::resourceOptions() const {
    return impl_->options;
}

} // namespace quorbel::gpu
