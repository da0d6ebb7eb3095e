/*
 * Gives SamplerState its out-of-line constructor, destructor and label; the Impl's destructor
 * releases the Vulkan sampler when one exists.
 */
#include "platform/gpu/SamplerState.h"

#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

SamplerState::Impl::~Impl() {
    if (sampler != VK_NULL_HANDLE)
        vkDestroySampler(context->device, sampler, nullptr);
}

SamplerState::SamplerState(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SamplerState::~SamplerState() = default;
const std::string& SamplerState::label() const {
    return impl_->label;
}

} // namespace quorbel::gpu
