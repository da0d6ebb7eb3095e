/*
 * Drives one brush stroke on the GPU frame by frame: addStamp queues matrices, willRender finds
 * their pixel region and uploads them, and render encodes on one command buffer an optional
 * Lanczos scale of the initial image into the base, a pass drawing the stamps into the stroke
 * texture, a compute merge of stroke over base into output, and at the end of a stroke a blit of
 * output into the base. wholeMerge_ and outputIsBase_ carry over from frame to frame what output
 * holds, so mergeFor can pick a region merge or none instead of a whole one. willRender must
 * precede render, which draws only what upload counted.
 */
#include "QVMetalCanvas/BrushStrokeGenerator.h"

#include "QVMetalCanvas/BrushStamping.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "platform/gpu/BlitCommandEncoder.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

namespace gpu = quorbel::gpu;

namespace {

constexpr auto kReadWrite = gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite;

// The end-of-stroke copy into the base needs the same pixel size and format on both sides.
bool canServeAsBase(const gpu::Texture& image, const KRContext& context, float2 size) {
    const auto width = brushstamping::pixelSide(size.x);
    const auto height = brushstamping::pixelSide(size.y);
    return width && height && image.width() == *width && image.height() == *height &&
           image.pixelFormat() == context.options->colorPixelFormat &&
           image.textureType() == gpu::TextureType::type2D;
}

} // namespace

BrushStrokeGenerator::BrushStrokeGenerator(KRContext* context, std::shared_ptr<gpu::Texture> initialImage,
                                           bool useContextSampleCount, float2 size)
    : context(context), size(size), instanceBuffers(*context->device), lanczosScale_(context),
      regionMerge_(context) {
    mergeFilter = std::make_unique<MergeFilter>(context);
    fillFilter = std::make_unique<FillFilter>(context);

    int sampleCount = useContextSampleCount ? context->options->sampleCount : 1;
    pipelineDescriptor = {"vertex_default_instanced", "fragment_texture", sampleCount};

    output = brushstamping::makeTexture(*context, size, kReadWrite, gpu::StorageMode::shared);
    // Textures start transparent black, so the first merge sees an empty stroke.
    strokeTexture = brushstamping::makeTexture(*context, size, kReadWrite | gpu::TextureUsage::renderTarget,
                                               gpu::StorageMode::private_);

    if (!initialImage) {
        tempTexture = brushstamping::makeTexture(*context, size, kReadWrite, gpu::StorageMode::private_);
    } else {
        hasInitTexture = true;
        // An image of the generator's exact size and format becomes the base directly and is never
        // scaled; otherwise a fresh base is made and the image waits in inputTexture for render to
        // scale it.
        if (canServeAsBase(*initialImage, *context, size)) {
            tempTexture = std::move(initialImage);
        } else {
            tempTexture = brushstamping::makeTexture(*context, size, kReadWrite, gpu::StorageMode::private_);
            inputTexture = std::move(initialImage);
        }
    }

    auto& attachment = renderPassDescriptor.colorAttachments[0];
    // Load keeps earlier stamps in the stroke texture between frames; clear() switches it to
    // clear, which then uses this transparent colour.
    attachment.loadAction = gpu::LoadAction::load;
    attachment.clearColor = {0, 0, 0, 0};
    std::shared_ptr<gpu::Texture> multisample;
    if (sampleCount >= 2) {
        multisample = brushstamping::makeTexture(*context, size, gpu::TextureUsage::renderTarget,
                                                 gpu::StorageMode::private_, sampleCount);
    }
    // When the multisample texture cannot be made, the pipeline drops to one sample so that it
    // matches the single-sample attachment.
    if (multisample) {
        attachment.texture = multisample;
        attachment.resolveTexture = strokeTexture;
        // The samples are stored as well as resolved: the next pass loads them, so stamps accumulate.
        attachment.storeAction = gpu::StoreAction::storeAndMultisampleResolve;
    } else {
        pipelineDescriptor.sampleCount = 1;
        attachment.texture = strokeTexture;
        attachment.storeAction = gpu::StoreAction::store;
    }

    // The first instance buffer holds transformsBufferSize (10) matrices; upload grows it later as
    // needed.
    transformsBuffer =
        instanceBuffers.writable(nullptr, brushstamping::transformsLength(transformsBufferSize));
}

void BrushStrokeGenerator::setBrush(const std::shared_ptr<KRImage>& image) {
    brush_ = image;
    if (image) {
        brushQuad = std::make_shared<RenderImage>(image);
    }
}

void BrushStrokeGenerator::addStamp(float2 point) {
    if (brushQuad) {
        toRenderTransforms.push_back(brushstamping::stampTransform(point, brushQuad->size()));
    }
}

void BrushStrokeGenerator::clear() {
    renderPassDescriptor.colorAttachments[0].loadAction = gpu::LoadAction::clear;
}

void BrushStrokeGenerator::endStroke() {
    state = State::endStroke;
}

void BrushStrokeGenerator::willRender() {
    // A pending clear keeps the queued stamps for the frame after it.
    if (renderPassDescriptor.colorAttachments[0].loadAction == gpu::LoadAction::clear) {
        return;
    }
    if (brushQuad) {
        brushQuad->update();
    }
    // The region is taken before upload because upload empties the queue; the viewport is size,
    // mapped onto the stroke texture's pixels.
    stampsRegion_ = brushstamping::stampsRegion(toRenderTransforms, brushQuad ? brushQuad->size() : float2{},
                                                size, strokeTexture ? strokeTexture->width() : 0,
                                                strokeTexture ? strokeTexture->height() : 0);
    brushstamping::upload(instanceBuffers, toRenderTransforms, transformsBuffer, transformsBufferSize,
                          toRenderCount);
}

void BrushStrokeGenerator::render() {
    auto& attachment = renderPassDescriptor.colorAttachments[0];
    // With nothing queued, no pending clear and no first-frame or end-of-stroke work, output is
    // already current, so no command buffer is made.
    if (attachment.loadAction == gpu::LoadAction::load && toRenderCount == 0 && state == State::ready) {
        return;
    }
    auto commandBuffer = context->makeCommandBuffer();
    if (!commandBuffer) {
        return;
    }
    const bool clearing = attachment.loadAction == gpu::LoadAction::clear;
    const bool scaling = inputTexture && tempTexture;
    auto merge = mergeFor(clearing, scaling);
    if (scaling) {
        // Factors are destination over source size, e.g. a 1024-wide image into a 512-wide
        // generator gives 0.5; inputTexture is dropped afterwards, so the scale is encoded only
        // once, even when encode returns false.
        lanczosScale_.encode(*commandBuffer, inputTexture, tempTexture,
                             static_cast<double>(size.x) / static_cast<double>(inputTexture->width()),
                             static_cast<double>(size.y) / static_cast<double>(inputTexture->height()));
        inputTexture = nullptr;
    }
    bool drewStamps = false;
    encodeStrokePass(*commandBuffer, drewStamps);
    // A stamps merge with nothing drawn, as when the render encoder or pipeline could not be made,
    // leaves output as it is.
    if (merge == Merge::stamps && !drewStamps) {
        merge = Merge::none;
    }
    encodeComputeSteps(*commandBuffer, merge, clearing);
    if (drewStamps) {
        willCommitStamps(*commandBuffer);
    }
    commandBuffer->commit();
    // Reset after commit, so a clear applies to one frame only and later passes load the stroke
    // again.
    if (attachment.loadAction == gpu::LoadAction::clear) {
        attachment.loadAction = gpu::LoadAction::load;
    }
}

void BrushStrokeGenerator::encodeStrokePass(gpu::CommandBuffer& commandBuffer, bool& drewStamps) {
    // The pass is encoded even with nothing to draw, since its load action is what empties the
    // stroke texture on a clear.
    auto encoder = commandBuffer.makeRenderCommandEncoder(renderPassDescriptor);
    if (!encoder) {
        return;
    }
    auto pipeline = context->pipelineStates->renderPipelineState(pipelineDescriptor);
    if (pipeline) {
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentSamplerState(context->pipelineStates->defaultSampler(), 0);
        // A pending clear empties the stroke texture in this pass and draws nothing.
        if (toRenderCount > 0 &&
            renderPassDescriptor.colorAttachments[0].loadAction != gpu::LoadAction::clear) {
            setVertexBytes(*encoder);
            setFragmentBytes(*encoder);
            encoder->setFragmentTexture(brush_ ? brush_->texture : nullptr, 0);
            brushstamping::drawStamps(*context, *encoder, toRenderCount);
            drewStamps = true;
        }
    }
    encoder->endEncoding();
}

bool BrushStrokeGenerator::wholeMergeIsCurrent(bool anyAlpha) const {
    // Expired references never match, so a new texture at a freed one's address is not taken for it.
    const auto same = [](const std::weak_ptr<gpu::Texture>& used, const std::shared_ptr<gpu::Texture>& now) {
        return now && used.lock() == now;
    };
    return wholeMerge_ && same(wholeMerge_->stroke, strokeTexture) && same(wholeMerge_->base, tempTexture) &&
           same(wholeMerge_->output, output) && (anyAlpha || wholeMerge_->alpha == strokeAlpha);
}

BrushStrokeGenerator::Merge BrushStrokeGenerator::mergeFor(bool clearing, bool scaling) const {
    // The first frame, an end of stroke and a freshly scaled base always merge the whole output.
    if (state != State::ready || scaling) {
        return Merge::whole;
    }
    if (clearing) {
        // An empty stroke over the base is the base whatever its weight.
        return outputIsBase_ && wholeMergeIsCurrent(true) ? Merge::none : Merge::whole;
    }
    // Otherwise a region merge suffices only if the last whole merge used these textures and this
    // strokeAlpha; a new strokeAlpha, for one, forces a whole merge.
    return wholeMergeIsCurrent(false) ? Merge::stamps : Merge::whole;
}

void BrushStrokeGenerator::encodeComputeSteps(gpu::CommandBuffer& commandBuffer, Merge merge, bool clearing) {
    auto compute = commandBuffer.makeComputeCommandEncoder();
    if (!compute) {
        // Dropping the record makes the next frame merge the whole output, since nothing was
        // merged here.
        wholeMerge_.reset();
        return;
    }
    if (state == State::initial) {
        // Without an initial image the base starts opaque white; with one, the base was adopted or
        // was scaled earlier in this command buffer.
        if (!hasInitTexture) {
            fillFilter->fill(*compute, tempTexture, {1, 1, 1, 1});
        }
        state = State::ready;
    }
    if (merge == Merge::whole) {
        const bool merged = mergeFilter->merge(*compute, strokeTexture, tempTexture, output, strokeAlpha);
        // Only a merge that succeeded is recorded; a failed one makes the next frame merge the
        // whole output again.
        wholeMerge_ = merged ? std::optional(MergeInputs{strokeTexture, tempTexture, output, strokeAlpha})
                             : std::nullopt;
        // The stroke pass before the merge emptied the stroke texture.
        outputIsBase_ = merged && clearing;
    } else if (merge == Merge::stamps) {
        // A failed region merge leaves those pixels stale, so the record is dropped and the next
        // frame merges the whole output.
        if (!regionMerge_.encode(*compute, strokeTexture, tempTexture, output, strokeAlpha, stampsRegion_)) {
            wholeMerge_.reset();
        }
        outputIsBase_ = false;
    } else if (wholeMerge_) {
        // Reaching here without a merge, the record adopts the current strokeAlpha: after a clear
        // the output is the base for any weight, and otherwise the alpha already matched.
        wholeMerge_->alpha = strokeAlpha;
    }
    compute->endEncoding();
    // The copy follows the compute pass in the same buffer, so the base receives the merged
    // output; state returns to ready even when no blit encoder is made, and outputIsBase_ then
    // stays as it was.
    if (state == State::endStroke) {
        state = State::ready;
        if (auto blit = commandBuffer.makeBlitCommandEncoder()) {
            blit->copyFromTexture(output, tempTexture);
            blit->endEncoding();
            outputIsBase_ = true;
        }
    }
}

void BrushStrokeGenerator::setVertexBytes(gpu::RenderCommandEncoder& encoder) {
    // The quad's vertices go to buffer 0, the viewport size to 1 and the stamp matrices to 2.
    encoder.setVertexBuffer(brushQuad ? brushQuad->vertexBuffer : nullptr, 0, 0);
    encoder.setVertexBytes(&size, sizeof(float2), 1);
    encoder.setVertexBuffer(transformsBuffer, 0, 2);
}

void BrushStrokeGenerator::setFragmentBytes(gpu::RenderCommandEncoder& encoder) {
    if (brushQuad) {
        encoder.setFragmentBytes(&brushQuad->uploadedFragmentBlending(), sizeof(FragmentBlending), 0);
    } else {
        encoder.setFragmentBuffer(nullptr, 0, 0);
    }
}

void BrushStrokeGenerator::willCommitStamps(gpu::CommandBuffer& commandBuffer) {
    // Keeps the pool from handing transformsBuffer out for rewriting until this command buffer
    // completes.
    instanceBuffers.markInFlight(transformsBuffer, commandBuffer);
}
