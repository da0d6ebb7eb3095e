#pragma once

#include "QVMetalCanvas/KRTextureProvider.h"
#include "QVMetalCanvas/RenderNode.h"
#include "platform/gpu/RenderPass.h"
#include "platform/gpu/Types.h"

#include <memory>
#include <optional>

namespace quorbel::gpu {
class Texture;
}

// A node that draws its subtree into a texture of its own, with a command buffer of its own, when marked
// dirty (at construction, when a child is added, or by setNeedsRender). As a texture provider it lets an
// image node draw the whole subtree as one texture. A visible holder that uses it as a provider must call its
// didRender after each frame, as a tree does, so that it renders once per change and clearThenLoad
// accumulates.
class RenderPass : public RenderNode, public KRTextureProvider {
public:
    struct Options {
        enum class LoadAction { clear, load, clearThenLoad };
        quorbel::gpu::ClearColor clearColor{1, 1, 1, 1};
        LoadAction loadAction = LoadAction::clear;
    };

    // Nil for a size whose sides are not finite and positive whole-number ranges. Without options the pass
    // clears to opaque white on every render.
    static std::shared_ptr<RenderPass> make(KRContext* context, std::optional<Options> options, float2 size);

    quorbel::gpu::RenderPassDescriptor renderPassDescriptor;
    std::shared_ptr<quorbel::gpu::Texture> output;
    bool shouldRender = true;
    std::optional<Options> options;

    virtual void setNeedsRender() { shouldRender = true; }

    // Unlike a plain node it does not push its world matrix into the child: children are placed in the
    // pass's texture, not on the screen.
    void addChild(const std::shared_ptr<RenderNode>& child) override;
    // Walks the subtree only while a render is due.
    void update() override;
    // Marks the pass clean and, with clearThenLoad, makes every later render load the previous contents.
    // The same operation serves the tree walk and the texture-provider hook.
    void didRender() override;

    using RenderNode::render;
    std::shared_ptr<quorbel::gpu::Texture> provideTexture() override { return output; }
    void willRender() override { update(); }
    // A pass keeps its own viewport (its texture's size) wherever it hangs in a tree.
    void inheritViewport(float2) override {}
    // Draws the subtree into output on a command buffer of its own when a render is due; not waited for.
    void render() override;

protected:
    // Use make: it checks the size first.
    RenderPass(KRContext* context, std::optional<Options> options, float2 size);
};
