/*
 * Builds a node that draws its subtree into an offscreen texture. make checks the size. The
 * constructor makes output, plus a multisample attachment when the context asks for one, and sets
 * load and store actions from the options. shouldRender gates both update and render. didRender
 * clears that flag and, for clearThenLoad, switches the attachment to load after the first frame.
 */
#include "QVMetalCanvas/RenderPass.h"

#include "QVMetalCanvas/BrushStamping.h"
#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

namespace gpu = quorbel::gpu;

namespace {

// The subtree's quads build their pipelines for the context's sample count. With more than one sample they
// draw into a multisample attachment that resolves into output, keeping its samples for passes that load.
// `output` is of the context's pixel format and `size` in whole pixels, so the attachment matches it.
std::shared_ptr<gpu::Texture> makeMultisampleAttachment(KRContext& context, float2 size) {
    // Read once, at construction; a later change to the options does not resize the attachment.
    const int samples = context.options->sampleCount;
    if (samples < 2) {
        return nullptr;
    }
    return brushstamping::makeTexture(context, size, gpu::TextureUsage::renderTarget,
                                      gpu::StorageMode::private_, samples);
}

} // namespace

std::shared_ptr<RenderPass> RenderPass::make(KRContext* context, std::optional<Options> options,
                                             float2 size) {
    // Gives null without a context or when either side fails brushstamping::pixelSide.
    if (!context || !brushstamping::pixelSide(size.x) || !brushstamping::pixelSide(size.y)) {
        return nullptr;
    }
    // Uses new because the constructor is protected and std::make_shared could not reach it.
    return std::shared_ptr<RenderPass>(new RenderPass(context, options, size));
}

RenderPass::RenderPass(KRContext* context, std::optional<Options> givenOptions, float2 size)
    : RenderNode(context) {
    // Output is a render target that shaders can also read and write, in shared storage.
    output = brushstamping::makeTexture(*context, size,
                                        gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead |
                                            gpu::TextureUsage::shaderWrite,
                                        gpu::StorageMode::shared);
    auto& attachment = renderPassDescriptor.colorAttachments[0];
    attachment.texture = output;
    attachment.storeAction = gpu::StoreAction::store;
    // When output could not be made, no multisample attachment is made either.
    if (output) {
        if (auto multisample = makeMultisampleAttachment(*context, size)) {
            attachment.texture = multisample;
            attachment.resolveTexture = output;
            // Drawing goes to the multisample texture, is resolved into output, and the samples
            // are also stored for passes that load.
            attachment.storeAction = gpu::StoreAction::storeAndMultisampleResolve;
        }
    }

    // After construction options always holds a value. The default clears to opaque white.
    options = givenOptions.value_or(Options{});
    attachment.clearColor = options->clearColor;
    // clearThenLoad starts as clear. didRender turns it into load, so frame one clears and later
    // frames draw over the previous contents.
    attachment.loadAction =
        options->loadAction == Options::LoadAction::load ? gpu::LoadAction::load : gpu::LoadAction::clear;

    viewportPixelSize = size;
    // Hands the pass's own size to existing children, because its inheritViewport ignores any
    // parent.
    updateViewport();
}

void RenderPass::addChild(const std::shared_ptr<RenderNode>& child) {
    attachChild(child, false);
    // Adding a child marks the pass dirty.
    shouldRender = true;
}

void RenderPass::update() {
    if (shouldRender) {
        RenderNode::update();
    }
}

void RenderPass::didRender() {
    shouldRender = false;
    auto& attachment = renderPassDescriptor.colorAttachments[0];
    // Only the first clean-up after a clear switches the action. A plain clear pass never changes,
    // and load was already load.
    if (options && options->loadAction == Options::LoadAction::clearThenLoad &&
        attachment.loadAction == gpu::LoadAction::clear) {
        attachment.loadAction = gpu::LoadAction::load;
    }
    RenderNode::didRender();
}

// shouldRender is cleared only in didRender. A render that returns early for lack of a command
// buffer or encoder is therefore not retried if didRender runs afterwards.
void RenderPass::render() {
    if (!shouldRender) {
        return;
    }
    auto commandBuffer = context->makeCommandBuffer();
    if (!commandBuffer) {
        return;
    }
    auto encoder = commandBuffer->makeRenderCommandEncoder(renderPassDescriptor);
    if (!encoder) {
        return;
    }
    // Bound at index 0 before the children draw; children may bind their own samplers over it.
    encoder->setFragmentSamplerState(context->pipelineStates->defaultSampler(), 0);
    RenderNode::render(*encoder);
    encoder->endEncoding();
    // Committed without waiting for completion.
    commandBuffer->commit();
}
