#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace quorbel::graphics {
class Image;
}
namespace quorbel::gpu {
class Buffer;
class CommandBuffer;
class CommandQueue;
class Device;
class RenderPipelineState;
class SamplerState;
class Texture;
} // namespace quorbel::gpu

namespace quorbel::ui {

class View;
class BezierPath;

// Draws a view tree into a BGRA texture through the GPU layer: every view's shadow, background, border and
// content (images, glyphs, Metal drawables) as instanced quads, with ancestors' rounded clips and shape
// masks applied per pixel, using the views' presentation (animated) values. Quads are drawn in batches by
// kind, each kind by a shader of its own; a quad is moved to an earlier batch only past quads it does not
// overlap, so the picture is the one drawing the tree in order would give.
class Compositor {
public:
    // Nil when the device cannot build the compositor's pipeline.
    static std::unique_ptr<Compositor> make(std::shared_ptr<gpu::Device> device);
    ~Compositor();

    const std::shared_ptr<gpu::Device>& device() const { return device_; }
    const std::shared_ptr<gpu::CommandQueue>& commandQueue() const { return queue_; }

    // Encodes one frame of `root` (drawn at its own bounds, `scale` pixels per point) into `target`, cleared
    // to `clear` first, and returns the committed-ready command buffer (not committed).
    std::shared_ptr<gpu::CommandBuffer>
    encodeFrame(const View& root, const std::shared_ptr<gpu::Texture>& target, double scale, Color clear);

    struct Stats {
        std::size_t quads = 0;
        std::size_t drawCalls = 0;
    };
    Stats lastFrameStats() const { return stats_; }

    // The coverage of a path filled with the non-zero rule at `width` x `height` pixels (path coordinates
    // multiplied by `scale`), 4x4 samples per pixel.
    static std::vector<std::uint8_t> rasterizePath(const BezierPath& path, int width, int height,
                                                   double scale);

    struct Impl;

private:
    explicit Compositor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<gpu::Device> device_;
    std::shared_ptr<gpu::CommandQueue> queue_;
    Stats stats_;
};

} // namespace quorbel::ui
