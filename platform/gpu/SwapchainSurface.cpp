/*
 * Presents rendered textures to a window surface through a Vulkan swapchain whose images are used
 * only as copy destinations. make() checks presentation support and builds the first swapchain.
 * resize() only records a size and marks the swapchain outdated; the next present() rebuilds it
 * under the queue lock. Each present acquires an image, submits a blit from the texture into it,
 * then queues the presentation. A pending counter, decremented from the submission's completion
 * callback, limits in-flight presentations so semaphores are not reused early, and lets rebuilds
 * and destruction wait for them.
 */
#include "platform/gpu/SwapchainSurface.h"

#include <algorithm>
#include <condition_variable>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/vulkan/Impl.h"

namespace quorbel::gpu {

struct SwapchainSurface::Impl {
    std::shared_ptr<DeviceContext> context;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkSurfaceFormatKHR format{};
    VkExtent2D extent{};
    std::vector<VkImage> images;
    // One acquire semaphore per frame slot and one "copied" semaphore per swapchain image.
    std::vector<VkSemaphore> acquired;
    std::vector<VkSemaphore> copied;
    // Index of the next acquire semaphore to use; it advances by one per successful acquire and
    // wraps at acquired.size().
    size_t slot = 0;
    // The requested size is used only when the surface lets the swapchain choose its extent.
    uint32_t width = 0;
    uint32_t height = 0;
    // Starts true. It is set when the size changes or the present engine reports the swapchain out
    // of date or suboptimal, and cleared only by a successful recreate().
    bool outdated = true;

    // Presentations still running on the GPU; the semaphores are reused only once they are done.
    std::mutex pendingMutex;
    std::condition_variable pendingDone;
    size_t pending = 0;

    bool recreate();
    void destroySwapchain();
    void waitForPending() {
        std::unique_lock lock(pendingMutex);
        pendingDone.wait(lock, [&] { return pending == 0; });
    }
    ~Impl();
};

// Returns false, leaving no swapchain, when the surface cannot take transfer writes, offers no
// format or has a zero extent (for example a minimised window). outdated then stays true, so each
// later present tries again.
bool SwapchainSurface::Impl::recreate() {
    waitForPending();
    destroySwapchain();
    VkSurfaceCapabilitiesKHR capabilities;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(context->physicalDevice, surface, &capabilities) !=
        VK_SUCCESS)
        return false;
    // Images receive the frame by a blit, so transfer-destination usage is the only usage
    // required.
    if (!(capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
        return false;
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(context->physicalDevice, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(context->physicalDevice, surface, &count, formats.data());
    if (formats.empty())
        return false;
    // UNORM keeps the colours as rendered; an sRGB target would brighten them.
    format = formats.front();
    for (const auto& candidate : formats) {
        if (candidate.format == VK_FORMAT_B8G8R8A8_UNORM || candidate.format == VK_FORMAT_R8G8B8A8_UNORM) {
            format = candidate;
            break;
        }
    }
    extent = capabilities.currentExtent;
    // UINT32_MAX means the surface size follows the swapchain, so the requested size is clamped to
    // the allowed range; for example, a width of 5000 with a maximum of 4096 gives 4096.
    if (extent.width == UINT32_MAX) {
        extent.width =
            std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
        extent.height =
            std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    }
    if (extent.width == 0 || extent.height == 0)
        return false;
    // Asks for at least three images; a maxImageCount of 0 means no upper limit. With
    // minImageCount 2 and maxImageCount 2 the request is 2.
    uint32_t imageCount = std::max(capabilities.minImageCount, 3u);
    if (capabilities.maxImageCount)
        imageCount = std::min(imageCount, capabilities.maxImageCount);

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    info.minImageCount = imageCount;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    // Prefers opaque; otherwise x & -x keeps the lowest supported bit, so 0b1010 gives 0b0010.
    info.compositeAlpha = (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VkCompositeAlphaFlagBitsKHR(capabilities.supportedCompositeAlpha &
                                                            -capabilities.supportedCompositeAlpha);
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    if (vkCreateSwapchainKHR(context->device, &info, nullptr, &swapchain) != VK_SUCCESS)
        return false;
    vkGetSwapchainImagesKHR(context->device, swapchain, &count, nullptr);
    images.resize(count);
    vkGetSwapchainImagesKHR(context->device, swapchain, &count, images.data());
    VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    // One more acquire semaphore than there are images lets present() keep up to count
    // presentations pending and still acquire with a semaphore whose last use is done.
    acquired.resize(count + 1);
    for (auto& semaphore : acquired)
        vkCreateSemaphore(context->device, &semaphoreInfo, nullptr, &semaphore);
    copied.resize(count);
    for (auto& semaphore : copied)
        vkCreateSemaphore(context->device, &semaphoreInfo, nullptr, &semaphore);
    outdated = false;
    return true;
}

// The images belong to the swapchain, so only their handles are cleared here, together with the
// semaphores.
void SwapchainSurface::Impl::destroySwapchain() {
    if (swapchain == VK_NULL_HANDLE)
        return;
    // The present engine may still read the images; let the queue drain before they go.
    {
        std::lock_guard queueLock(context->queueMutex());
        vkQueueWaitIdle(context->queue);
    }
    for (auto semaphore : acquired)
        vkDestroySemaphore(context->device, semaphore, nullptr);
    for (auto semaphore : copied)
        vkDestroySemaphore(context->device, semaphore, nullptr);
    acquired.clear();
    copied.clear();
    images.clear();
    vkDestroySwapchainKHR(context->device, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
}

// Waits for in-flight presentations first, because their completion callbacks touch this Impl's
// counter.
SwapchainSurface::Impl::~Impl() {
    waitForPending();
    destroySwapchain();
    if (surface != VK_NULL_HANDLE)
        vkDestroySurfaceKHR(context->instance, surface, nullptr);
}

std::shared_ptr<SwapchainSurface> SwapchainSurface::make(const std::shared_ptr<Device>& device,
                                                         VkSurfaceKHR surface, uint32_t width,
                                                         uint32_t height) {
    if (!device || surface == VK_NULL_HANDLE)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->context = device->sharedContext();
    // From here on, the Impl owns the surface: on any failure below, destroying the Impl also
    // destroys the surface.
    impl->surface = surface;
    impl->width = width;
    impl->height = height;
    VkBool32 supported = VK_FALSE;
    // Fails when the device lacks swapchain support, its queue family cannot present to this
    // surface, or the first swapchain cannot be built.
    if (!impl->context->swapchainSupported ||
        vkGetPhysicalDeviceSurfaceSupportKHR(impl->context->physicalDevice, impl->context->queueFamily,
                                             surface, &supported) != VK_SUCCESS ||
        !supported || !impl->recreate())
        return nullptr;
    return std::make_shared<SwapchainSurface>(std::move(impl));
}

SwapchainSurface::SwapchainSurface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SwapchainSurface::~SwapchainSurface() = default;

// Records the size only; the swapchain is rebuilt at the next present().
void SwapchainSurface::resize(uint32_t width, uint32_t height) {
    impl_->width = width;
    impl_->height = height;
    impl_->outdated = true;
}

void SwapchainSurface::present(const std::shared_ptr<Texture>& texture) {
    auto& impl = *impl_;
    auto& context = *impl.context;
    // A null texture or a lost device skips the frame without touching the swapchain.
    if (!texture || context.lost.load())
        return;
    // Held for the whole present so that acquire, submit, present and any rebuild run in order on
    // the shared queue.
    std::lock_guard queueLock(context.queueMutex());
    if ((impl.outdated || impl.swapchain == VK_NULL_HANDLE) && !impl.recreate())
        return;

    // Reusing a semaphore slot needs the presentation that last used it to be done.
    {
        std::unique_lock lock(impl.pendingMutex);
        // With 3 images there are 4 acquire semaphores, so this proceeds once at most 2
        // presentations are pending.
        impl.pendingDone.wait(lock, [&] { return impl.pending < impl.acquired.size() - 1; });
    }
    const VkSemaphore acquired = impl.acquired[impl.slot];
    uint32_t index = 0;
    VkResult result =
        vkAcquireNextImageKHR(context.device, impl.swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE, &index);
    // Out of date means no image was acquired: the frame is dropped and the next present rebuilds
    // first.
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        impl.outdated = true;
        return;
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR)
        return;
    impl.slot = (impl.slot + 1) % impl.acquired.size();

    const auto& source = *texture->impl().image;
    const VkImage target = impl.images[index];
    Submission submission;
    submission.leases.push_back(context.acquireLease());
    const VkCommandBuffer cb = submission.leases[0].commandBuffer;
    beginOneTimeCommands(cb);
    fullBarrier(cb);
    // UNDEFINED as the old layout discards the image's previous contents, which the blit replaces
    // entirely.
    const VkImageMemoryBarrier toTransfer =
        colorLayoutBarrier(target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                           VK_ACCESS_TRANSFER_WRITE_BIT);
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &toTransfer);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // The whole texture is scaled to the whole swapchain image with linear filtering; a 1280x720
    // texture into a 1920x1080 image is stretched.
    blit.srcOffsets[1] = {int32_t(source.width), int32_t(source.height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[1] = {int32_t(impl.extent.width), int32_t(impl.extent.height), 1};
    // The texture is read in VK_IMAGE_LAYOUT_GENERAL, so its image has to be in that layout when
    // this runs.
    vkCmdBlitImage(cb, source.image, VK_IMAGE_LAYOUT_GENERAL, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                   &blit, VK_FILTER_LINEAR);
    const VkImageMemoryBarrier toPresent =
        colorLayoutBarrier(target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                           VK_ACCESS_TRANSFER_WRITE_BIT, 0);
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &toPresent);
    vkEndCommandBuffer(cb);

    submission.retained.push_back(texture);
    submission.waitSemaphores.push_back(acquired);
    // The copy waits on the acquire semaphore at the transfer stage, where the blit first writes
    // the image.
    submission.waitStages.push_back(VK_PIPELINE_STAGE_TRANSFER_BIT);
    submission.signalSemaphores.push_back(impl.copied[index]);
    {
        std::lock_guard lock(impl.pendingMutex);
        // Counted before submit so that an early completion cannot take the counter below zero.
        ++impl.pending;
    }
    Impl* owner = &impl;
    // Runs when the submission completes and wakes both the slot wait in present() and
    // waitForPending().
    submission.completed = [owner](bool) {
        {
            std::lock_guard lock(owner->pendingMutex);
            --owner->pending;
        }
        owner->pendingDone.notify_all();
    };
    context.submit(std::move(submission));

    VkPresentInfoKHR presentInfo{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    presentInfo.waitSemaphoreCount = 1;
    // Presentation waits on the per-image semaphore that the copy signals, so the image is shown
    // only after the blit.
    presentInfo.pWaitSemaphores = &impl.copied[index];
    presentInfo.swapchainCount = 1;
    presentInfo.pSwapchains = &impl.swapchain;
    presentInfo.pImageIndices = &index;
    result = vkQueuePresentKHR(context.queue, &presentInfo);
    // A suboptimal result still presents; either result only marks the swapchain for rebuilding at
    // the next present.
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR)
        impl.outdated = true;
}

} // namespace quorbel::gpu
