#pragma once

#include "QVMetalCanvas/KRMath.h"
#include "platform/gpu/RenderPass.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace quorbel::gpu {
class Buffer;
class CommandBuffer;
class CommandQueue;
class SamplerState;
class Texture;
} // namespace quorbel::gpu
namespace quorbel::media {
class PixelBuffer;
}

class KRCanvas;
class KRContext;
class RenderImage;
class RenderNode;

// Draws the canvas's layer scene (the root subtree, not the checkered background) offscreen, one frame per
// call, at the phase of frame `frameCounter`: t = frameCounter × 1/30 s, whatever the device's speed. The
// texture is made once, at the size of the first call, and holds the finished frame when renderFrame
// returns (the call waits for the GPU). Any thread; the live canvas must be paused meanwhile.
//
// Frames go through the canvas context's command queue, the queue the layers' texture providers (filter
// chains, brushes, render passes) commit on during the render walk, so a provider's work always runs
// before the frame that samples it.
//
// A movie's frames can also be drawn ahead: enqueueFrame records a frame and the copy of its pixels into a
// host buffer in one command buffer and returns without waiting; takeFrame waits for the oldest and hands
// its pixels over, so the GPU draws the next frame while the caller stores the previous one. The frames
// share the texture (the queue runs them in order) and take turns with buffers made once, beside it. One
// thread at a time.
class ImageGenerator {
public:
    static std::shared_ptr<ImageGenerator> make(const std::shared_ptr<KRCanvas>& canvas);

    std::weak_ptr<KRCanvas> canvas;
    std::shared_ptr<quorbel::gpu::CommandQueue> commandQueue;
    std::shared_ptr<quorbel::gpu::RenderPassDescriptor> passDescriptor;
    std::shared_ptr<quorbel::gpu::SamplerState> samplerSatate;
    std::shared_ptr<quorbel::gpu::Texture> texture;
    std::int64_t frameCounter = 0;
    // What no layer covers is opaque black, as the movie shows it: the target is cleared to it when every
    // layer composites with the normal blending mode; otherwise the layers composite over nothing and this
    // backdrop is drawn behind them.
    std::shared_ptr<RenderImage> backdrop;

    // Makes the output texture (and its multisample partner) and binds them to the pass.
    void makeTexture(double width, double height);
    // The output texture holding frame `frameCounter`; nil when no frame could be drawn.
    std::shared_ptr<quorbel::gpu::Texture> renderFrame(double width, double height);

    // How many frames may wait in the queue: one being stored while the next is drawn.
    static constexpr std::size_t kFramesInFlight = 2;
    // Starts drawing frame `frameCounter` and copying its pixels out, without waiting for the GPU; the frame
    // joins the queue even when it could not be drawn. False when the queue is full (nothing happens) or the
    // frame could not be drawn.
    bool enqueueFrame(double width, double height);
    // Waits for the oldest frame of the queue and copies the top-left `buffer`-sized part of it into the
    // buffer's rows. False, with the buffer untouched, when the queue is empty or that frame could not be
    // drawn.
    bool takeFrame(quorbel::media::PixelBuffer& buffer);
    // The frames in the queue.
    std::size_t pendingFrames() const { return pending.size(); }
    // Waits until the GPU is done with every queued frame and empties the queue.
    void discardFrames();

    // The time of a frame: frameCounter × 0.033333335 (1/30 in single precision).
    static float frameTime(std::int64_t frameCounter);

private:
    struct PendingFrame {
        std::shared_ptr<quorbel::gpu::CommandBuffer> commands; // nil when the frame could not be drawn
        std::shared_ptr<quorbel::gpu::Buffer> pixels;
    };
    // One per queue place, each texture-sized, handed round in turn.
    std::vector<std::shared_ptr<quorbel::gpu::Buffer>> readbackBuffers;
    std::size_t nextReadback = 0;
    std::deque<PendingFrame> pending;

    explicit ImageGenerator(const std::shared_ptr<KRCanvas>& canvas);
    // Records the frame (and, with `readback`, the copy of its pixels into it), commits and returns the
    // command buffer without waiting; nil when nothing could be drawn.
    std::shared_ptr<quorbel::gpu::CommandBuffer>
    commitFrame(double width, double height, const std::shared_ptr<quorbel::gpu::Buffer>& readback);
    void makeBackdrop(KRContext& context, float2 size);
    void setLayerPhases(KRCanvas& canvas) const;
};
