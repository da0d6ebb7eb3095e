#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Color.h"

namespace quorbel::gpu {
class CommandBuffer;
class ComputePipelineState;
class Device;
class Texture;
} // namespace quorbel::gpu

namespace quorbel::ui {

// A pixel rectangle of a texture.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A separable Gaussian blur on the GPU: two compute passes ("visual_effect_blur"), the second laying an
// optional tint over the result. Reads are clamped to the source's edges.
class GpuGaussianBlur {
public:
    // Nil when the device cannot run the kernel or the program was linked without it.
    static std::unique_ptr<GpuGaussianBlur> make(std::shared_ptr<gpu::Device> device);
    ~GpuGaussianBlur();

    // Encodes the blur of `region` of `source` (premultiplied colour) with standard deviation `sigma`
    // pixels; the result is an RGBA texture of the region's size. The textures are reused by the next call.
    std::shared_ptr<gpu::Texture> encode(gpu::CommandBuffer& commandBuffer,
                                         const std::shared_ptr<gpu::Texture>& source, PixelRect region,
                                         double sigma, std::optional<Color> tint);
    const std::shared_ptr<gpu::Device>& device() const { return device_; }

private:
    GpuGaussianBlur() = default;
    std::shared_ptr<gpu::Texture> texture(std::shared_ptr<gpu::Texture>& slot, int width, int height);

    std::shared_ptr<gpu::Device> device_;
    std::shared_ptr<gpu::ComputePipelineState> pipeline_;
    std::shared_ptr<gpu::Texture> horizontal_;
    std::shared_ptr<gpu::Texture> result_;
};

} // namespace quorbel::ui
