/*
 * Renders a background subtree into a texture and redraws it with a full-target copy. prepare
 * walks the subtree into a Key describing each visible quad (placement, blending, textures,
 * samplers, fragment function), then hands the key and a drawing callback to texture_; put draws
 * the resulting texture. prepare must run before put, and a failed prepare leaves copy_ null so
 * put draws nothing.
 */
#include "QVMetalCanvas/CanvasBackdrop.h"

#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/RenderImage.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

namespace gpu = quorbel::gpu;

CanvasBackdrop::CanvasBackdrop(KRContext* context)
    : context_(context), texture_(context->options->colorPixelFormat) {}

bool CanvasBackdrop::collect(RenderNode& subtree, float2 target, Key& key) const {
    // An invisible node's children are skipped with it and add nothing to the key.
    if (!subtree.isVisible) {
        return true;
    }
    if (auto* quad = dynamic_cast<RenderQuad*>(&subtree)) {
        // An animating quad ends the walk with false, so prepare gives up the backdrop.
        if (quad->animates()) {
            return false;
        }
        QuadKey entry;
        entry.node = quad;
        entry.placement = QuadPlacement::of(*quad, target);
        const auto& blending = quad->uploadedFragmentBlending();
        entry.alpha = blending.alpha;
        entry.blendingMode = blending.blendingMode;
        entry.premultipliedAlpha = blending.premultipliedAlpha;
        if (auto* image = dynamic_cast<RenderImage*>(quad)) {
            // What the providers hand out this frame: the draw takes the same.
            image->takeProvidedTextures();
            image->setPipelineDescriptor();
            entry.texture = TextureContents::of(image->texture);
            entry.mask = TextureContents::of(image->maskTexture);
            entry.textureSampler = quad->samplerFor(image->texture.get(), target).get();
            entry.maskSampler = quad->samplerFor(image->maskTexture.get(), target).get();
        }
        entry.function = quad->drawingDescriptor().fragmentFunction;
        key.quads.push_back(std::move(entry));
    }
    for (const auto& child : subtree.children()) {
        if (!collect(*child, target, key)) {
            return false;
        }
    }
    return true;
}

bool CanvasBackdrop::prepare(RenderNode& background, const gpu::Texture& target) {
    auto& states = *context_->pipelineStates;
    copy_ = nullptr;
    // Only a single-sample target with a single-sample context gets a backdrop; otherwise texture_
    // forgets what it held.
    if (target.sampleCount() != 1 || context_->options->sampleCount != 1) {
        texture_.forget();
        return false;
    }
    Key key;
    key.width = target.width();
    key.height = target.height();
    if (!collect(background, {static_cast<float>(key.width), static_cast<float>(key.height)}, key)) {
        texture_.forget();
        return false;
    }
    auto drawBackground = [&](gpu::RenderCommandEncoder& encoder) {
        encoder.setFragmentSamplerState(states.defaultSampler(), 0);
        // Each child goes under what is already there, so the top-most one comes first (as on the canvas).
        const auto& children = background.children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            (*child)->render(encoder);
        }
        return true;
    };
    // The copy pipeline has one sample in the context's colour format, matching the single-sample
    // target checked above.
    copyState_ = states.renderPipelineStateStoring({"vertex_full_target", "fragment_texture_copy", 1},
                                                   context_->options->colorPixelFormat);
    copy_ = copyState_ ? texture_.texture(*context_, key, key.width, key.height, drawBackground) : nullptr;
    return copy_ != nullptr;
}

void CanvasBackdrop::put(gpu::RenderCommandEncoder& encoder) const {
    if (!copy_) {
        return;
    }
    encoder.setRenderPipelineState(copyState_);
    encoder.setFragmentTexture(copy_, 0);
    // A single triangle of three vertices, with no vertex buffer bound here.
    encoder.drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
}
