#pragma once

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorbel::gpu {

class DeviceContext;

// A VkBuffer with its own host-visible, coherent, persistently mapped memory.
struct BufferResource {
    // Null for objects the context owns itself (dummies, pooled upload chunks), which would otherwise keep
    // it alive forever.
    std::shared_ptr<DeviceContext> context;
    VkDevice device = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    VkDeviceSize size = 0;

    BufferResource() = default;
    BufferResource(const BufferResource&) = delete;
    BufferResource& operator=(const BufferResource&) = delete;
    ~BufferResource();
};

// A VkImage with its memory and one view over every level. Images live in VK_IMAGE_LAYOUT_GENERAL from
// their first use on, so the layer only needs memory barriers between uses.
struct ImageResource {
    std::shared_ptr<DeviceContext> context;
    VkDevice device = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageUsageFlags usage = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 1;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    // Bumped by every write path (see Texture::contentGeneration).
    std::atomic<uint64_t> contentGeneration{0};

    void markWritten() { contentGeneration.fetch_add(1, std::memory_order_relaxed); }

    ImageResource() = default;
    ImageResource(const ImageResource&) = delete;
    ImageResource& operator=(const ImageResource&) = delete;
    ~ImageResource();
};

struct CommandLease {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
};

// A barrier that orders every earlier command before every later one, for all memory.
void fullBarrier(VkCommandBuffer commandBuffer);

// Begins recording a command buffer that is submitted once.
void beginOneTimeCommands(VkCommandBuffer commandBuffer);

// A layout transition of the colour aspect of an image's first `levels` levels, on no queue transfer.
VkImageMemoryBarrier colorLayoutBarrier(VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout,
                                        VkAccessFlags srcAccess, VkAccessFlags dstAccess,
                                        uint32_t levels = 1);

} // namespace quorbel::gpu
