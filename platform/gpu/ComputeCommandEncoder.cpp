#include "platform/gpu/ComputeCommandEncoder.h"

#include <algorithm>

#include "platform/gpu/Bindings.h"
#include "platform/gpu/vulkan/Encoders.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {
namespace {

struct BufferSlot {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize range = VK_WHOLE_SIZE;
};

} // namespace

struct ComputeCommandEncoder::Impl {
    std::shared_ptr<CommandBuffer> owner;
    CommandBuffer::Impl* commands = nullptr;
    DeviceContext* context = nullptr;
    VkCommandBuffer vk = VK_NULL_HANDLE;
    bool ended = false;

    std::shared_ptr<ComputePipelineState> pipeline;
    std::array<std::shared_ptr<ImageResource>, bindings::computeTextureCount> textures{};
    std::array<BufferSlot, bindings::computeBufferCount> buffers{};
    std::array<VkSampler, bindings::computeSamplerCount> samplers{};

    void dispatch(const Size& groups, const Size& threads, const Size& grid);
    void pushDescriptors();
    void end() {
        if (ended)
            return;
        ended = true;
        commands->encoderOpen = false;
        commands->endOpenEncoder = nullptr;
    }
};

void ComputeCommandEncoder::Impl::pushDescriptors() {
    std::array<VkDescriptorBufferInfo, bindings::computeBufferCount> bufferInfos{};
    std::array<VkDescriptorImageInfo, 2 * bindings::computeTextureCount + bindings::computeSamplerCount>
        imageInfos{};
    std::vector<VkWriteDescriptorSet> writes;
    size_t i = 0;
    auto writeImage = [&](uint32_t binding, VkDescriptorType type, VkImageView view, VkSampler sampler) {
        auto& info = imageInfos[i++];
        info = {sampler, view, VK_IMAGE_LAYOUT_GENERAL};
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstBinding = binding;
        write.descriptorCount = 1;
        write.descriptorType = type;
        write.pImageInfo = &info;
        writes.push_back(write);
    };
    const auto& dummy = *context->dummyImage;
    for (uint32_t n = 0; n < bindings::computeTextureCount; ++n) {
        const ImageResource* texture = textures[n] ? textures[n].get() : &dummy;
        writeImage(bindings::computeTexture(n), VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, texture->view,
                   VK_NULL_HANDLE);
        if (!(texture->usage & VK_IMAGE_USAGE_STORAGE_BIT))
            texture = &dummy;
        if (texture->usage & VK_IMAGE_USAGE_STORAGE_BIT)
            writeImage(bindings::computeImage(n), VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, texture->view,
                       VK_NULL_HANDLE);
    }
    for (uint32_t n = 0; n < bindings::computeBufferCount; ++n) {
        auto& info = bufferInfos[n];
        info = buffers[n].buffer
                   ? VkDescriptorBufferInfo{buffers[n].buffer, buffers[n].offset, buffers[n].range}
                   : VkDescriptorBufferInfo{context->dummyBuffer->buffer, 0, VK_WHOLE_SIZE};
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstBinding = bindings::computeBuffer(n);
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        write.pBufferInfo = &info;
        writes.push_back(write);
    }
    for (uint32_t n = 0; n < bindings::computeSamplerCount; ++n)
        writeImage(bindings::computeSampler(n), VK_DESCRIPTOR_TYPE_SAMPLER, VK_NULL_HANDLE,
                   samplers[n] ? samplers[n] : context->defaultSampler);
    context->cmdPushDescriptorSet(vk, VK_PIPELINE_BIND_POINT_COMPUTE, context->computePipelineLayout, 0,
                                  uint32_t(writes.size()), writes.data());
}

void ComputeCommandEncoder::Impl::dispatch(const Size& groups, const Size& threads, const Size& grid) {
    if (ended || !pipeline)
        return;
    const auto& limits = context->properties.limits;
    if (threads.width == 0 || threads.height == 0 || threads.depth == 0)
        return;
    if (threads.width > limits.maxComputeWorkGroupSize[0] ||
        threads.height > limits.maxComputeWorkGroupSize[1] ||
        threads.depth > limits.maxComputeWorkGroupSize[2] ||
        threads.width * threads.height * threads.depth > limits.maxComputeWorkGroupInvocations)
        return;
    if (groups.width == 0 || groups.height == 0 || groups.depth == 0)
        return;
    const VkPipeline vkPipeline =
        pipeline->impl().pipeline(uint32_t(threads.width), uint32_t(threads.height), uint32_t(threads.depth));
    if (vkPipeline == VK_NULL_HANDLE)
        return;
    vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_COMPUTE, vkPipeline);
    pushDescriptors();
    const uint32_t gridSize[4] = {uint32_t(grid.width), uint32_t(grid.height), uint32_t(grid.depth), 0};
    vkCmdPushConstants(vk, context->computePipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(gridSize),
                       gridSize);
    vkCmdDispatch(vk, uint32_t(groups.width), uint32_t(groups.height), uint32_t(groups.depth));
    // Dispatches are serial: the next one sees this one's writes.
    fullBarrier(vk);
}

std::shared_ptr<ComputeCommandEncoder> makeComputeEncoder(std::shared_ptr<CommandBuffer> owner) {
    auto& commands = owner->impl();
    auto impl = std::make_unique<ComputeCommandEncoder::Impl>();
    impl->commands = &commands;
    impl->context = commands.context.get();
    impl->vk = commands.lease.commandBuffer;
    impl->owner = std::move(owner);
    fullBarrier(impl->vk);
    auto encoder = std::make_shared<ComputeCommandEncoder>(std::move(impl));
    commands.encoderOpen = true;
    std::weak_ptr<ComputeCommandEncoder> weak = encoder;
    commands.endOpenEncoder = [weak] {
        if (auto open = weak.lock())
            open->endEncoding();
    };
    return encoder;
}

ComputeCommandEncoder::ComputeCommandEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ComputeCommandEncoder::~ComputeCommandEncoder() {
    if (impl_->commands->recording)
        impl_->end();
}

void ComputeCommandEncoder::setComputePipelineState(const std::shared_ptr<ComputePipelineState>& state) {
    impl_->commands->retain(state);
    impl_->pipeline = state;
}

void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, uint32_t index) {
    if (index >= bindings::computeTextureCount)
        return;
    impl_->commands->retain(texture);
    impl_->textures[index] = texture ? texture->impl().image : nullptr;
}

void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index) {
    if (index >= bindings::computeBufferCount)
        return;
    impl_->commands->retain(buffer);
    impl_->buffers[index] =
        buffer ? BufferSlot{buffer->impl().resource->buffer, offset, VK_WHOLE_SIZE} : BufferSlot{};
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index) {
    if (index >= bindings::computeBufferCount)
        return;
    const auto upload = impl_->commands->upload(bytes, length);
    impl_->buffers[index] = BufferSlot{upload.buffer, upload.offset, std::max<VkDeviceSize>(length, 4)};
}

void ComputeCommandEncoder::setSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index) {
    if (index >= bindings::computeSamplerCount)
        return;
    impl_->commands->retain(sampler);
    impl_->samplers[index] = sampler ? sampler->impl().sampler : VK_NULL_HANDLE;
}

void ComputeCommandEncoder::dispatchThreadgroups(const Size& threadgroupsPerGrid,
                                                 const Size& threadsPerThreadgroup) {
    const Size grid{threadgroupsPerGrid.width * threadsPerThreadgroup.width,
                    threadgroupsPerGrid.height * threadsPerThreadgroup.height,
                    threadgroupsPerGrid.depth * threadsPerThreadgroup.depth};
    impl_->dispatch(threadgroupsPerGrid, threadsPerThreadgroup, grid);
}

void ComputeCommandEncoder::dispatchThreads(const Size& threadsPerGrid, const Size& threadsPerThreadgroup) {
    auto groupsFor = [](size_t threads, size_t perGroup) {
        return perGroup ? (threads + perGroup - 1) / perGroup : 0;
    };
    const Size groups{groupsFor(threadsPerGrid.width, threadsPerThreadgroup.width),
                      groupsFor(threadsPerGrid.height, threadsPerThreadgroup.height),
                      groupsFor(threadsPerGrid.depth, threadsPerThreadgroup.depth)};
    impl_->dispatch(groups, threadsPerThreadgroup, threadsPerGrid);
}

void ComputeCommandEncoder::endEncoding() {
    impl_->end();
}

} // namespace quorbel::gpu
