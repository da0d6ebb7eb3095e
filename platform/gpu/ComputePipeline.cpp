/*
 * Keeps one Vulkan compute pipeline per threadgroup size for a single shader module. The pipelines
 * are created lazily under a mutex and destroyed together with the module when Impl is destroyed.
 */
#include "platform/gpu/ComputePipeline.h"

#include "platform/gpu/BindingTable.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

ComputePipelineState::Impl::~Impl() {
    for (auto& [size, pipeline] : pipelines)
        vkDestroyPipeline(context->device, pipeline, nullptr);
    if (module != VK_NULL_HANDLE)
        vkDestroyShaderModule(context->device, module, nullptr);
}

// The key is the threadgroup size; its three values become 4-byte specialisation constants at
// offsets 0, 4 and 8 under the local-size ids.
VkPipeline ComputePipelineState::Impl::pipeline(uint32_t x, uint32_t y, uint32_t z) {
    std::lock_guard lock(mutex);
    const auto key = std::make_tuple(x, y, z);
    if (auto it = pipelines.find(key); it != pipelines.end())
        return it->second;

    const uint32_t values[3] = {x, y, z};
    const VkSpecializationMapEntry entries[3] = {
        {QV_LOCAL_SIZE_X_ID, 0, 4}, {QV_LOCAL_SIZE_Y_ID, 4, 4}, {QV_LOCAL_SIZE_Z_ID, 8, 4}};
    VkSpecializationInfo specialization{3, entries, sizeof(values), values};
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module;
    info.stage.pName = "main";
    info.stage.pSpecializationInfo = &specialization;
    info.layout = context->computePipelineLayout;
    VkPipeline created = VK_NULL_HANDLE;
    // A failed creation is not cached, so a later call with the same size tries again.
    if (vkCreateComputePipelines(context->device, VK_NULL_HANDLE, 1, &info, nullptr, &created) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    pipelines[key] = created;
    return created;
}

ComputePipelineState::ComputePipelineState(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ComputePipelineState::~ComputePipelineState() = default;
// Both values are stored on Impl and returned unchanged.
size_t ComputePipelineState::threadExecutionWidth() const {
    return impl_->executionWidth;
}
size_t ComputePipelineState::maxTotalThreadsPerThreadgroup() const {
    return impl_->maxThreads;
}
const std::string& ComputePipelineState::label() const {
    return impl_->label;
}

} // namespace quorbel::gpu
