/*
 * Tracks ended strokes until their generator has committed the stroke's end, then hands out the
 * texture to read. strokeEnded requests the end at once unless the stroke texture still waits for
 * its clear; in that case frameWillRender requests it at a later frame. takeReady removes the
 * strokes whose end is committed or whose generator is no longer rendered by its node. finishNow
 * renders the generators itself for when no further frame will come.
 */
#include "Editor/Canvas/StrokeReadback.h"

#include "Editor/Canvas/RenderDisplaceImage.h"
#include "QVMetalCanvas/BrushStrokeGenerator.h"

namespace gpu = quorbel::gpu;

bool StrokeReadback::clearIsPending(const BrushStrokeGenerator& generator) {
    // A clear load action on the first colour attachment means the clear has not been drawn yet.
    return generator.renderPassDescriptor.colorAttachments[0].loadAction == gpu::LoadAction::clear;
}

// A generator renders only while a visible node holds it as a provider; otherwise its texture no longer
// changes and can be read as it is.
bool StrokeReadback::isDrawnByItsNode(const Pending& pending) {
    auto node = pending.node.lock();
    if (!node || !node->isVisible) {
        return false;
    }
    // A mask stroke checks the node's mask provider and a displace stroke its displacement
    // provider.
    const auto& provider =
        pending.kind == Kind::mask ? node->maskTextureProvider : node->displaceTextureProvider;
    return provider.get() == pending.generator.get();
}

void StrokeReadback::strokeEnded(const std::shared_ptr<BrushStrokeGenerator>& generator,
                                 const std::shared_ptr<RenderDisplaceImage>& node,
                                 const quorbel::foundation::UUID& layerID, Kind kind) {
    // With no generator there is nothing to wait for.
    if (!generator) {
        return;
    }
    Pending pending{generator, node, layerID, kind, false};
    if (!clearIsPending(*generator)) {
        generator->endStroke();
        pending.endRequested = true;
    }
    pending_.push_back(std::move(pending));
}

void StrokeReadback::frameWillRender() {
    for (auto& pending : pending_) {
        // Only strokes whose end has not been requested and whose clear has been drawn get
        // endStroke here.
        if (!pending.endRequested && !clearIsPending(*pending.generator)) {
            pending.generator->endStroke();
            pending.endRequested = true;
        }
    }
}

std::vector<StrokeReadback::Ready> StrokeReadback::takeReady() {
    std::vector<Ready> ready;
    // erase_if keeps the remaining strokes in order, and ready follows the order in which they
    // ended.
    std::erase_if(pending_, [&](const Pending& pending) {
        const bool committed =
            pending.endRequested && pending.generator->state != BrushStrokeGenerator::State::endStroke;
        // An uncommitted stroke stays only while its node still renders its generator; otherwise
        // its texture is taken as it is.
        if (!committed && isDrawnByItsNode(pending)) {
            return false;
        }
        auto texture = pending.generator->output;
        // A generator without output falls back to the node's mask or map; if the node is gone
        // too, the texture is nil.
        if (!texture) {
            if (auto node = pending.node.lock()) {
                texture = pending.kind == Kind::mask ? node->maskTexture : node->displaceTexture;
            }
        }
        ready.push_back({pending.kind, pending.layerID, std::move(texture)});
        return true;
    });
    return ready;
}

std::vector<StrokeReadback::Ready> StrokeReadback::finishNow() {
    // Two rounds at most: a pending clear takes one render of its own before the queued stamps are drawn.
    for (int round = 0; round < 2; ++round) {
        for (auto& pending : pending_) {
            // Skipped: strokes whose generator no node renders, and strokes whose end is already
            // committed.
            if (!isDrawnByItsNode(pending) ||
                (pending.endRequested &&
                 pending.generator->state != BrushStrokeGenerator::State::endStroke)) {
                continue;
            }
            if (!pending.endRequested && !clearIsPending(*pending.generator)) {
                pending.generator->endStroke();
                pending.endRequested = true;
            }
            // Drives the generator's own render steps directly, outside a frame.
            pending.generator->willRender();
            pending.generator->render();
        }
    }
    return takeReady();
}
