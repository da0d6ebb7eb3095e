/*
 * Releases the Vulkan objects owned by buffer and image resources, and provides small helpers for
 * recording commands: a whole-device memory barrier, a one-time begin, and a colour-aspect layout
 * barrier.
 */
#include "platform/gpu/vulkan/Resources.h"

namespace quorbel::gpu {

BufferResource::~BufferResource() {
    // A null device marks a resource never bound to a device, so none of its handles are
    // destroyed.
    if (device == VK_NULL_HANDLE)
        return;
    if (buffer != VK_NULL_HANDLE)
        vkDestroyBuffer(device, buffer, nullptr);
    if (memory != VK_NULL_HANDLE)
        vkFreeMemory(device, memory, nullptr);
}

ImageResource::~ImageResource() {
    if (device == VK_NULL_HANDLE)
        return;
    // The view is destroyed before the image it refers to, and the memory is freed only after the
    // objects bound to it are gone.
    if (view != VK_NULL_HANDLE)
        vkDestroyImageView(device, view, nullptr);
    if (image != VK_NULL_HANDLE)
        vkDestroyImage(device, image, nullptr);
    if (memory != VK_NULL_HANDLE)
        vkFreeMemory(device, memory, nullptr);
}

void fullBarrier(VkCommandBuffer commandBuffer) {
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    // Both stage masks are ALL_COMMANDS, which trades any overlap between neighbouring commands
    // for not having to know which stages touched memory.
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

void beginOneTimeCommands(VkCommandBuffer commandBuffer) {
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &begin);
}

VkImageMemoryBarrier colorLayoutBarrier(VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout,
                                        VkAccessFlags srcAccess, VkAccessFlags dstAccess, uint32_t levels) {
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // The range starts at level 0 and covers one array layer, so levels beyond `levels` keep their
    // old layout.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
    return barrier;
}

} // namespace quorbel::gpu
