#pragma once

#include <vulkan/vulkan.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

// What every encoder shares: the command buffer it records into, and its turn as that buffer's open encoder.
struct EncoderBase {
    std::shared_ptr<CommandBuffer> owner;
    CommandBuffer::Impl* commands = nullptr;
    DeviceContext* context = nullptr;
    VkCommandBuffer vk = VK_NULL_HANDLE;
    bool ended = false;

    explicit EncoderBase(CommandBuffer::Impl& commands)
        : commands(&commands), context(commands.context.get()), vk(commands.lease.commandBuffer) {}

    // Marks the encoder ended and the command buffer free for the next one; false when it already was.
    bool finish() {
        if (ended)
            return false;
        ended = true;
        commands->encoderOpen = false;
        commands->endOpenEncoder = nullptr;
        return true;
    }
};

// Hands the encoder its command buffer and makes it the buffer's open encoder, which commit() ends.
template <class Encoder>
std::shared_ptr<Encoder> openEncoder(std::unique_ptr<typename Encoder::Impl> impl,
                                     std::shared_ptr<CommandBuffer> owner) {
    auto& commands = *impl->commands;
    impl->owner = std::move(owner);
    auto encoder = std::make_shared<Encoder>(std::move(impl));
    commands.encoderOpen = true;
    std::weak_ptr<Encoder> weak = encoder;
    commands.endOpenEncoder = [weak] {
        if (auto open = weak.lock())
            open->endEncoding();
    };
    return encoder;
}

// A buffer binding; no buffer reads the context's zero buffer.
struct BufferSlot {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize range = VK_WHOLE_SIZE;

    static BufferSlot of(const std::shared_ptr<Buffer>& buffer, size_t offset) {
        return buffer ? BufferSlot{buffer->impl().resource->buffer, offset, VK_WHOLE_SIZE} : BufferSlot{};
    }
    // Inline bytes: a slice of the upload ring, never shorter than one word.
    static BufferSlot of(const CommandBuffer::Impl::Upload& upload, size_t length) {
        return BufferSlot{upload.buffer, upload.offset, std::max<VkDeviceSize>(length, 4)};
    }
};

// The push-descriptor writes of one draw or dispatch, with room for up to Buffers buffer and Images image
// descriptors. Unset buffers and samplers fall back on the context's zero buffer and default sampler.
template <size_t Buffers, size_t Images> class DescriptorWrites {
public:
    explicit DescriptorWrites(const DeviceContext& context) : context_(context) {
        writes_.reserve(Buffers + Images);
    }
    DescriptorWrites(const DescriptorWrites&) = delete;
    DescriptorWrites& operator=(const DescriptorWrites&) = delete;

    void buffer(uint32_t binding, const BufferSlot& slot) {
        auto& info = buffers_[b_++];
        info = slot.buffer != VK_NULL_HANDLE
                   ? VkDescriptorBufferInfo{slot.buffer, slot.offset, slot.range}
                   : VkDescriptorBufferInfo{context_.dummyBuffer->buffer, 0, VK_WHOLE_SIZE};
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstBinding = binding;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        write.pBufferInfo = &info;
        writes_.push_back(write);
    }
    void image(uint32_t binding, VkDescriptorType type, VkImageView view) {
        imageInfo(binding, type, view, VK_NULL_HANDLE);
    }
    void sampler(uint32_t binding, VkSampler sampler) {
        imageInfo(binding, VK_DESCRIPTOR_TYPE_SAMPLER, VK_NULL_HANDLE,
                  sampler ? sampler : context_.defaultSampler);
    }

    void push(VkCommandBuffer vk, VkPipelineBindPoint bindPoint, VkPipelineLayout layout) const {
        context_.cmdPushDescriptorSet(vk, bindPoint, layout, 0, uint32_t(writes_.size()), writes_.data());
    }

private:
    void imageInfo(uint32_t binding, VkDescriptorType type, VkImageView view, VkSampler sampler) {
        auto& info = images_[i_++];
        info = {sampler, view, VK_IMAGE_LAYOUT_GENERAL};
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstBinding = binding;
        write.descriptorCount = 1;
        write.descriptorType = type;
        write.pImageInfo = &info;
        writes_.push_back(write);
    }

    const DeviceContext& context_;
    std::array<VkDescriptorBufferInfo, Buffers> buffers_{};
    std::array<VkDescriptorImageInfo, Images> images_{};
    std::vector<VkWriteDescriptorSet> writes_;
    size_t b_ = 0;
    size_t i_ = 0;
};

} // namespace quorbel::gpu
