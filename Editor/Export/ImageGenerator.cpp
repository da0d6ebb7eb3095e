/*
 * Renders the canvas offscreen for export. make refuses a canvas without a context. The
 * constructor takes the context's queue, a linear mirror-repeat sampler and a pass that clears and
 * stores. The first drawing call makes the texture at its size, along with the readback buffers
 * and the black backdrop. commitFrame records every frame: renderFrame waits on it. enqueueFrame
 * and takeFrame keep a queue of at most kFramesInFlight frames over buffers used in turn, and
 * discardFrames drains that queue.
 */
#include "Editor/Export/ImageGenerator.h"

#include "Editor/Canvas/AnimationLoop.h"
#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/KRCanvas.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "platform/gpu/BlitCommandEncoder.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"
#include "platform/media/PixelBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace quorbel;

std::shared_ptr<ImageGenerator> ImageGenerator::make(const std::shared_ptr<KRCanvas>& canvas) {
    if (!canvas || !canvas->context)
        return nullptr;
    return std::shared_ptr<ImageGenerator>(new ImageGenerator(canvas));
}

ImageGenerator::ImageGenerator(const std::shared_ptr<KRCanvas>& canvas) : canvas(canvas) {
    KRContext& context = *canvas->context;
    commandQueue = context.commandQueue;
    gpu::SamplerDescriptor sampler;
    sampler.minFilter = gpu::SamplerMinMagFilter::linear;
    sampler.magFilter = gpu::SamplerMinMagFilter::linear;
    sampler.sAddressMode = gpu::SamplerAddressMode::mirrorRepeat;
    sampler.tAddressMode = gpu::SamplerAddressMode::mirrorRepeat;
    samplerSatate = context.device->makeSamplerState(sampler);
    passDescriptor = std::make_shared<gpu::RenderPassDescriptor>();
    auto& attachment = passDescriptor->colorAttachments[0];
    attachment.loadAction = gpu::LoadAction::clear;
    attachment.storeAction = gpu::StoreAction::store;
}

// 0.033333335 is 1/30 in single precision, so frame 90 falls at about 3.0 s.
float ImageGenerator::frameTime(std::int64_t frameCounter) {
    return float(frameCounter) * 0.033333335f;
}

void ImageGenerator::makeTexture(double width, double height) {
    auto owner = canvas.lock();
    // A missing context or a size that is not finite or below 1 leaves the texture null;
    // commitFrame then returns null, and the next call tries again.
    if (!owner || !owner->context || !std::isfinite(width) || !std::isfinite(height) || width < 1 ||
        height < 1)
        return;
    KRContext& context = *owner->context;
    gpu::TextureDescriptor descriptor = gpu::TextureDescriptor::texture2DDescriptor(
        context.options->colorPixelFormat, std::size_t(width), std::size_t(height), false);
    descriptor.usage = gpu::TextureUsage::renderTarget;
    texture = context.device->makeTexture(descriptor);
    if (!texture)
        return;
    // Readback buffers hold tightly packed rows; a 1080 × 1920 texture at 4 bytes a pixel needs
    // 8,294,400 bytes each.
    const std::size_t frameBytes =
        texture->width() * texture->height() * gpu::bytesPerPixel(texture->pixelFormat());
    readbackBuffers.clear();
    for (std::size_t i = 0; i < kFramesInFlight; ++i)
        readbackBuffers.push_back(context.device->makeBuffer(frameBytes));
    makeBackdrop(context, float2{float(texture->width()), float(texture->height())});
    auto& attachment = passDescriptor->colorAttachments[0];
    const int sampleCount = context.options->sampleCount;
    // With fewer than 2 samples the pass draws straight into the texture. Otherwise it draws into
    // a private multisample texture built from the same descriptor and resolves into the texture,
    // which stays the one read back.
    if (sampleCount < 2) {
        attachment.storeAction = gpu::StoreAction::store;
        attachment.texture = texture;
        return;
    }
    descriptor.textureType = gpu::TextureType::type2DMultisample;
    descriptor.storageMode = gpu::StorageMode::private_;
    descriptor.usage = gpu::TextureUsage::renderTarget;
    descriptor.sampleCount = std::size_t(sampleCount);
    attachment.storeAction = gpu::StoreAction::storeAndMultisampleResolve;
    attachment.texture = context.device->makeTexture(descriptor);
    attachment.resolveTexture = texture;
}

void ImageGenerator::makeBackdrop(KRContext& context, float2 size) {
    auto black = KRImage::make(&context, graphics::Image::filled(1, 1, {0, 0, 0, 255}),
                               gpu::TextureUsage::unknown, true, false);
    if (!black)
        return;
    backdrop = std::make_shared<RenderImage>(black);
    backdrop->drawsBehind = true;
    backdrop->viewportPixelSize = size;
    backdrop->aspectFill(size);
}

// Only direct children that are RenderDisplaceImage get a phase, taken from the frame time and
// each layer's own speed.
void ImageGenerator::setLayerPhases(KRCanvas& owner) const {
    const float time = frameTime(frameCounter);
    for (const auto& child : owner.node->children()) {
        if (auto* layer = dynamic_cast<RenderDisplaceImage*>(child.get()))
            layer->animateBy = animationPhase(time, layer->animationSpeed);
    }
}

std::shared_ptr<gpu::CommandBuffer>
ImageGenerator::commitFrame(double width, double height, const std::shared_ptr<gpu::Buffer>& readback) {
    if (!texture)
        makeTexture(width, height);
    if (!texture || !commandQueue || !passDescriptor)
        return nullptr;
    auto commands = commandQueue->makeCommandBuffer();
    if (!commands)
        return nullptr;
    auto owner = canvas.lock();
    if (owner) {
        setLayerPhases(*owner);
        // Phases are set before update so this frame's render uses them.
        owner->node->update();
    }
    // Source-over is associative, so layers that all composite that way give the same picture over a
    // target cleared to opaque black as over nothing with the black put behind, without the extra
    // full-frame pass. The other modes read the target, and must find it transparent where nothing lies.
    const bool overBlack = !owner || KRCanvas::compositesNormally(*owner->node);
    const bool drawsBackdrop = !overBlack && backdrop;
    passDescriptor->colorAttachments[0].clearColor =
        overBlack ? gpu::ClearColor{0, 0, 0, 1} : gpu::ClearColor{0, 0, 0, 0};
    auto encoder = commands->makeRenderCommandEncoder(*passDescriptor);
    if (!encoder)
        return nullptr;
    encoder->setFragmentSamplerState(samplerSatate, 0);
    if (owner)
        owner->node->render(*encoder);
    if (drawsBackdrop) {
        backdrop->update();
        backdrop->render(*encoder);
    }
    encoder->endEncoding();
    // The copy sits in the same command buffer after the render pass, so it reads the finished,
    // resolved frame.
    if (readback) {
        auto blit = commands->makeBlitCommandEncoder();
        if (!blit)
            return nullptr;
        const std::size_t rowBytes = texture->width() * gpu::bytesPerPixel(texture->pixelFormat());
        blit->copyFromTexture(texture, 0, 0, gpu::Origin{}, gpu::Size{texture->width(), texture->height(), 1},
                              readback, 0, rowBytes, rowBytes * texture->height());
        blit->endEncoding();
    }
    // didRender runs right after commit, not after the GPU finishes.
    commands->commit();
    if (owner)
        owner->node->didRender();
    if (drawsBackdrop)
        backdrop->didRender();
    return commands;
}

std::shared_ptr<gpu::Texture> ImageGenerator::renderFrame(double width, double height) {
    auto commands = commitFrame(width, height, nullptr);
    if (!commands)
        return nullptr;
    commands->waitUntilCompleted();
    return texture;
}

// A full queue returns false without touching anything. Buffers are used in turn: frames 0 and 1
// take buffers 0 and 1, and frame 2 reuses buffer 0 only after takeFrame has waited on frame 0.
bool ImageGenerator::enqueueFrame(double width, double height) {
    if (pending.size() >= kFramesInFlight)
        return false;
    if (!texture)
        makeTexture(width, height);
    PendingFrame frame;
    if (readbackBuffers.size() == kFramesInFlight) {
        frame.pixels = readbackBuffers[nextReadback];
        nextReadback = (nextReadback + 1) % kFramesInFlight;
    }
    if (frame.pixels)
        frame.commands = commitFrame(width, height, frame.pixels);
    // Frames that could not be drawn still join the queue, so takeFrame returns frames in the
    // order they were enqueued.
    const bool drawn = frame.commands != nullptr;
    pending.push_back(std::move(frame));
    return drawn;
}

bool ImageGenerator::takeFrame(media::PixelBuffer& buffer) {
    if (pending.empty())
        return false;
    const PendingFrame frame = std::move(pending.front());
    pending.pop_front();
    if (!frame.commands)
        return false;
    frame.commands->waitUntilCompleted();
    if (frame.commands->status() != gpu::CommandBufferStatus::completed || !texture)
        return false;
    const std::size_t pixelBytes = gpu::bytesPerPixel(texture->pixelFormat());
    const std::size_t sourceRowBytes = texture->width() * pixelBytes;
    // Copies the overlap of buffer and texture: a 1000-wide buffer over a 1080-wide texture at 4
    // bytes a pixel copies 4000 bytes a row. Each row is written at the buffer's own bytesPerRow,
    // and negative buffer sizes count as 0.
    const std::size_t rowBytes =
        std::min(std::size_t(std::max(buffer.width(), 0)) * pixelBytes, sourceRowBytes);
    const std::size_t rows = std::min(std::size_t(std::max(buffer.height(), 0)), texture->height());
    buffer.lockBaseAddress();
    const auto* in = static_cast<const std::uint8_t*>(frame.pixels->contents());
    std::uint8_t* out = buffer.baseAddress();
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(out + row * buffer.bytesPerRow(), in + row * sourceRowBytes, rowBytes);
    buffer.unlockBaseAddress();
    return true;
}

// Waiting first keeps a later frame from reusing a buffer the GPU may still be writing.
void ImageGenerator::discardFrames() {
    for (const auto& frame : pending)
        if (frame.commands)
            frame.commands->waitUntilCompleted();
    pending.clear();
}
