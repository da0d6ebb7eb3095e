/*
 * Implements the compute encoder. The setters record a pipeline and per-slot textures, buffers and
 * samplers, retaining each object in the owning command buffer. Each dispatch checks its sizes and
 * takes the pipeline specialised for the threadgroup size. It then pushes descriptors for every
 * slot, passes the grid size as a push constant and dispatches. Finally it reports the texture
 * slots as written and ends with a full barrier. Invalid input makes a dispatch do nothing, with
 * no error reported.
 */
#include "platform/gpu/ComputeCommandEncoder.h"

#include <algorithm>

#include "platform/gpu/Bindings.h"
#include "platform/gpu/vulkan/EncoderBase.h"
#include "platform/gpu/vulkan/Encoders.h"

namespace quorbel::gpu {

struct ComputeCommandEncoder::Impl : EncoderBase {
    using EncoderBase::EncoderBase;

    std::shared_ptr<ComputePipelineState> pipeline;
    std::array<std::shared_ptr<ImageResource>, bindings::computeTextureCount> textures{};
    std::array<BufferSlot, bindings::computeBufferCount> buffers{};
    std::array<VkSampler, bindings::computeSamplerCount> samplers{};

    void dispatch(const Size& groups, const Size& threads, const Size& grid);
    void pushDescriptors();
};

// Every slot is written on every dispatch; an empty texture slot is bound to the context's dummy
// image so that each sampled-image binding has a view.
void ComputeCommandEncoder::Impl::pushDescriptors() {
    DescriptorWrites<bindings::computeBufferCount,
                     2 * bindings::computeTextureCount + bindings::computeSamplerCount>
        writes(*context);
    const auto& dummy = *context->dummyImage;
    for (uint32_t n = 0; n < bindings::computeTextureCount; ++n) {
        const ImageResource* texture = textures[n] ? textures[n].get() : &dummy;
        writes.image(bindings::computeTexture(n), VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, texture->view);
        // For the storage binding, a texture without storage usage falls back to the dummy, and
        // the binding is skipped if the dummy lacks that usage too.
        if (!(texture->usage & VK_IMAGE_USAGE_STORAGE_BIT))
            texture = &dummy;
        if (texture->usage & VK_IMAGE_USAGE_STORAGE_BIT)
            writes.image(bindings::computeImage(n), VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, texture->view);
    }
    for (uint32_t n = 0; n < bindings::computeBufferCount; ++n)
        writes.buffer(bindings::computeBuffer(n), buffers[n]);
    for (uint32_t n = 0; n < bindings::computeSamplerCount; ++n)
        writes.sampler(bindings::computeSampler(n), samplers[n]);
    writes.push(vk, VK_PIPELINE_BIND_POINT_COMPUTE, context->computePipelineLayout);
}

void ComputeCommandEncoder::Impl::dispatch(const Size& groups, const Size& threads, const Size& grid) {
    if (ended || !pipeline)
        return;
    const auto& limits = context->properties.limits;
    if (threads.width == 0 || threads.height == 0 || threads.depth == 0)
        return;
    // Each axis must fit maxComputeWorkGroupSize and the product must fit
    // maxComputeWorkGroupInvocations; for example, 32×32×1 makes 1024 invocations.
    if (threads.width > limits.maxComputeWorkGroupSize[0] ||
        threads.height > limits.maxComputeWorkGroupSize[1] ||
        threads.depth > limits.maxComputeWorkGroupSize[2] ||
        threads.width * threads.height * threads.depth > limits.maxComputeWorkGroupInvocations)
        return;
    if (groups.width == 0 || groups.height == 0 || groups.depth == 0)
        return;
    // Returns the pipeline cached for this threadgroup size, creating it on first use; if creation
    // fails, the dispatch is skipped.
    const VkPipeline vkPipeline =
        pipeline->impl().pipeline(uint32_t(threads.width), uint32_t(threads.height), uint32_t(threads.depth));
    if (vkPipeline == VK_NULL_HANDLE)
        return;
    vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_COMPUTE, vkPipeline);
    pushDescriptors();
    // A push constant block of four uint32 values, the last one zero, holding the requested grid
    // size that kernels use to skip the extra threads.
    const uint32_t gridSize[4] = {uint32_t(grid.width), uint32_t(grid.height), uint32_t(grid.depth), 0};
    vkCmdPushConstants(vk, context->computePipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(gridSize),
                       gridSize);
    vkCmdDispatch(vk, uint32_t(groups.width), uint32_t(groups.height), uint32_t(groups.depth));
    // Every slot, empty ones included, is passed to wrote, whether or not the kernel stores to it.
    for (const auto& texture : textures)
        commands->wrote(texture);
    // Dispatches are serial: the next one sees this one's writes.
    fullBarrier(vk);
}

std::shared_ptr<ComputeCommandEncoder> makeComputeEncoder(std::shared_ptr<CommandBuffer> owner) {
    auto impl = std::make_unique<ComputeCommandEncoder::Impl>(owner->impl());
    // This barrier orders the encoder's first dispatch after the commands already recorded in the
    // command buffer.
    fullBarrier(impl->vk);
    return openEncoder<ComputeCommandEncoder>(std::move(impl), std::move(owner));
}

ComputeCommandEncoder::ComputeCommandEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Dropping an encoder while its command buffer is still recording ends it, as endEncoding would.
ComputeCommandEncoder::~ComputeCommandEncoder() {
    if (impl_->commands->recording)
        impl_->finish();
}

void ComputeCommandEncoder::setComputePipelineState(const std::shared_ptr<ComputePipelineState>& state) {
    impl_->commands->retain(state);
    impl_->pipeline = state;
}

void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, uint32_t index) {
    if (index >= bindings::computeTextureCount)
        return;
    impl_->commands->retain(texture);
    // A null texture clears the slot, so the dummy image is bound at the next dispatch.
    impl_->textures[index] = texture ? texture->impl().image : nullptr;
}

void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index) {
    if (index >= bindings::computeBufferCount)
        return;
    impl_->commands->retain(buffer);
    impl_->buffers[index] = BufferSlot::of(buffer, offset);
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index) {
    if (index >= bindings::computeBufferCount)
        return;
    // The bytes are copied into the command buffer's upload chunk right away, so the caller's
    // memory may be reused at once.
    const auto upload = impl_->commands->upload(bytes, length);
    impl_->buffers[index] = BufferSlot::of(upload, length);
}

void ComputeCommandEncoder::setSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index) {
    if (index >= bindings::computeSamplerCount)
        return;
    impl_->commands->retain(sampler);
    impl_->samplers[index] = sampler ? sampler->impl().sampler : VK_NULL_HANDLE;
}

void ComputeCommandEncoder::dispatchThreadgroups(const Size& threadgroupsPerGrid,
                                                 const Size& threadsPerThreadgroup) {
    // The grid is groups times threads on each axis; for example, 4 groups of 8 give a grid width
    // of 32.
    const Size grid{threadgroupsPerGrid.width * threadsPerThreadgroup.width,
                    threadgroupsPerGrid.height * threadsPerThreadgroup.height,
                    threadgroupsPerGrid.depth * threadsPerThreadgroup.depth};
    impl_->dispatch(threadgroupsPerGrid, threadsPerThreadgroup, grid);
}

void ComputeCommandEncoder::dispatchThreads(const Size& threadsPerGrid, const Size& threadsPerThreadgroup) {
    // Rounds up: 100 threads in groups of 32 give 4 groups, so 128 threads launch while the grid
    // width stays 100. A zero group size yields zero groups, which dispatch rejects.
    auto groupsFor = [](size_t threads, size_t perGroup) {
        return perGroup ? (threads + perGroup - 1) / perGroup : 0;
    };
    const Size groups{groupsFor(threadsPerGrid.width, threadsPerThreadgroup.width),
                      groupsFor(threadsPerGrid.height, threadsPerThreadgroup.height),
                      groupsFor(threadsPerGrid.depth, threadsPerThreadgroup.depth)};
    impl_->dispatch(groups, threadsPerThreadgroup, threadsPerGrid);
}

void ComputeCommandEncoder::endEncoding() {
    impl_->finish();
}

} // namespace quorbel::gpu
