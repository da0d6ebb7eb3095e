/*
 * Each frame the canvas calls willRender and then render. willRender refreshes the brush quad and
 * hands the queued stamp transforms to brushstamping::upload with the instance buffer and its
 * capacity. render then draws every stamp in one instanced pass onto the output texture. After the
 * first pass the load action changes from clear to load, so later frames paint over what earlier
 * ones left.
 */
#include "QVMetalCanvas/BrushGenerator.h"

#include "QVMetalCanvas/BrushStamping.h"
#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRImage.h"
#include "QVMetalCanvas/RenderImage.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

namespace gpu = quorbel::gpu;

BrushGenerator::BrushGenerator(KRContext* context, float2 size)
    : context(context), size(size), instanceBuffers_(*context->device) {
    // This is the instanced vertex stage: in render, each instance reads its own transform from
    // vertex buffer 2.
    pipelineState =
        context->pipelineStates->renderPipelineState({"vertex_default_instanced", "fragment_texture", 1});

    // renderTarget lets this pass draw into the texture, and the shader usages let the canvas
    // sample the texture it gets from provideTexture.
    output = brushstamping::makeTexture(*context, size,
                                        gpu::TextureUsage::shaderRead | gpu::TextureUsage::shaderWrite |
                                            gpu::TextureUsage::renderTarget,
                                        gpu::StorageMode::shared);
    auto& attachment = renderPassDescriptor.colorAttachments[0];
    attachment.texture = output;
    attachment.loadAction = gpu::LoadAction::clear;
    attachment.storeAction = gpu::StoreAction::store;
    // The clear to white happens only on the first render that gets past its early returns.
    attachment.clearColor = {1, 1, 1, 1};

    // There is no current buffer yet, so the pool returns a new buffer sized for
    // transformsBufferSize (10) transforms.
    transformsBuffer =
        instanceBuffers_.writable(nullptr, brushstamping::transformsLength(transformsBufferSize));
}

void BrushGenerator::setBrush(const std::shared_ptr<KRImage>& image) {
    brush_ = image;
    if (image) {
        brushQuad = std::make_shared<RenderImage>(image);
    }
}

void BrushGenerator::addStamp(float2 point) {
    if (brushQuad) {
        // The transform uses the quad's size at the time it is queued. A later setBrush does not
        // resize stamps that are already queued.
        toRenderTransforms.push_back(brushstamping::stampTransform(point, brushQuad->size()));
    }
}

void BrushGenerator::willRender() {
    if (brushQuad) {
        brushQuad->update();
    }
    // Must run before render, which draws toRenderCount instances from transformsBuffer.
    brushstamping::upload(instanceBuffers_, toRenderTransforms, transformsBuffer, transformsBufferSize,
                          toRenderCount);
}

void BrushGenerator::render() {
    auto commandBuffer = context->makeCommandBuffer();
    // An early return leaves the load action at clear, so the next pass that succeeds still
    // performs the first clear.
    if (!commandBuffer) {
        return;
    }
    auto encoder = commandBuffer->makeRenderCommandEncoder(renderPassDescriptor);
    if (!encoder) {
        return;
    }
    if (pipelineState) {
        encoder->setRenderPipelineState(pipelineState);
        encoder->setFragmentSamplerState(context->pipelineStates->defaultSampler(), 0);
        // Slots: vertex 0 holds the quad vertices, 1 the output size and 2 the per-instance
        // transforms. Fragment slot 0 holds the blending and the brush texture.
        if (brushQuad && toRenderCount > 0) {
            encoder->setVertexBuffer(brushQuad->vertexBuffer, 0, 0);
            encoder->setVertexBytes(&size, sizeof(float2), 1);
            encoder->setVertexBuffer(transformsBuffer, 0, 2);
            encoder->setFragmentBytes(&brushQuad->uploadedFragmentBlending(), sizeof(FragmentBlending), 0);
            encoder->setFragmentTexture(brush_ ? brush_->texture : nullptr, 0);
            brushstamping::drawStamps(*context, *encoder, toRenderCount);
            // Marks the buffer in flight before commit. Until this command buffer completes, the
            // pool will not hand the buffer back for a later upload to overwrite.
            instanceBuffers_.markInFlight(transformsBuffer, *commandBuffer);
        }
    }
    // Without a pipeline the pass is still committed, so the first render's clear is not lost.
    encoder->endEncoding();
    commandBuffer->commit();

    auto& attachment = renderPassDescriptor.colorAttachments[0];
    // From here on each pass keeps the previous contents, so stamps accumulate in the output.
    if (attachment.loadAction == gpu::LoadAction::clear) {
        attachment.loadAction = gpu::LoadAction::load;
    }
}
