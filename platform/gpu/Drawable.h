#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class Device;
class Texture;
class MetalLayer;

// Where presented frames go: a window's swapchain (SwapchainSurface) or nothing when headless. present()
// is called on the committing thread, in queue order, after the command buffer that rendered the texture
// has been submitted; an implementation submits its own copy on the same device.
class PresentationSurface {
public:
    virtual ~PresentationSurface() = default;
    virtual void present(const std::shared_ptr<Texture>& texture) = 0;
};

// A frame to render into. Its texture belongs to the layer's pool and stays readable after presentation.
class Drawable {
public:
    Drawable(std::shared_ptr<Texture> texture, std::weak_ptr<MetalLayer> layer);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    std::shared_ptr<MetalLayer> layer() const { return layer_.lock(); }

private:
    std::shared_ptr<Texture> texture_;
    std::weak_ptr<MetalLayer> layer_;
};

// Hands out drawables of drawableSize from a small pool of the layer's own textures (usage shaderRead |
// renderTarget | shaderWrite). A texture is reused only when nobody else holds it any more.
class MetalLayer : public std::enable_shared_from_this<MetalLayer> {
public:
    static std::shared_ptr<MetalLayer> make(std::shared_ptr<Device> device);

    std::shared_ptr<Device> device() const { return device_; }
    PixelFormat pixelFormat = PixelFormat::bgra8Unorm;
    Size drawableSize{0, 0, 1};
    bool framebufferOnly = false;
    size_t maximumDrawableCount = 3;
    // Nil when headless: presenting then only marks the frame done.
    std::shared_ptr<PresentationSurface> presentationSurface;

    // Nil when drawableSize is empty.
    std::shared_ptr<Drawable> nextDrawable();

    explicit MetalLayer(std::shared_ptr<Device> device);

private:
    std::shared_ptr<Device> device_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Texture>> pool_;
};

} // namespace quorbel::gpu
