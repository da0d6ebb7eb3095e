#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>

#include "platform/gpu/Drawable.h"

namespace quorbel::gpu {

class Device;

// A presentation surface over a VkSurfaceKHR (for example from SDL_Vulkan_CreateSurface with
// Device::vkInstance()). Presented textures are copied (scaled when the sizes differ) into the next
// swapchain image. Takes ownership of the surface.
class SwapchainSurface : public PresentationSurface {
public:
    // Nil when the device cannot present to the surface or no swapchain can be made.
    static std::shared_ptr<SwapchainSurface> make(const std::shared_ptr<Device>& device, VkSurfaceKHR surface,
                                                  uint32_t width, uint32_t height);
    ~SwapchainSurface() override;

    // Recreates the swapchain for a new window size at the next present.
    void resize(uint32_t width, uint32_t height);
    void present(const std::shared_ptr<Texture>& texture) override;

    struct Impl;
    explicit SwapchainSurface(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
