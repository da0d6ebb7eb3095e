#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "platform/gpu/RenderPass.h"

#include <cstdint>
#include <memory>

namespace quorbel::gpu {
class CommandQueue;
class SamplerState;
class Texture;
} // namespace quorbel::gpu

class KRCanvas;
class KRContext;
class RenderImage;

// Draws the canvas's layer scene (the root subtree, not the checkered background) offscreen, one frame per
// call, at the phase of frame `frameCounter`: t = frameCounter × 1/30 s, whatever the device's speed. The
// texture is made once, at the size of the first call, and holds the finished frame when renderFrame
// returns (the call waits for the GPU). Any thread; the live canvas must be paused meanwhile.
//
// Frames go through the canvas context's command queue, the queue the layers' texture providers (filter
// chains, brushes, render passes) commit on during the render walk, so a provider's work always runs
// before the frame that samples it.
class ImageGenerator {
public:
    static std::shared_ptr<ImageGenerator> make(const std::shared_ptr<KRCanvas>& canvas);

    std::weak_ptr<KRCanvas> canvas;
    std::shared_ptr<quorbel::gpu::CommandQueue> commandQueue;
    std::shared_ptr<quorbel::gpu::RenderPassDescriptor> passDescriptor;
    std::shared_ptr<quorbel::gpu::SamplerState> samplerSatate;
    std::shared_ptr<quorbel::gpu::Texture> texture;
    std::int64_t frameCounter = 0;
    // Opaque black drawn behind the layers: what no layer covers stays black, as the movie shows it.
    std::shared_ptr<RenderImage> backdrop;

    // Makes the output texture (and its multisample partner) and binds them to the pass.
    void makeTexture(double width, double height);
    // The output texture holding frame `frameCounter`; nil when no frame could be drawn.
    std::shared_ptr<quorbel::gpu::Texture> renderFrame(double width, double height);

    // The time of a frame: frameCounter × 0.033333335 (1/30 in single precision).
    static float frameTime(std::int64_t frameCounter);

private:
    explicit ImageGenerator(const std::shared_ptr<KRCanvas>& canvas);
    void makeBackdrop(KRContext& context, float2 size);
    void setLayerPhases(KRCanvas& canvas) const;
};
