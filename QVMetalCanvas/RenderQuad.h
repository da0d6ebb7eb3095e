#pragma once

#include "QVMetalCanvas/KRBlendingMode.h"
#include "QVMetalCanvas/PipelineStates.h"
#include "QVMetalCanvas/RenderNode.h"
#include "QVMetalCanvas/Vertex.h"

#include <array>
#include <memory>

namespace quorbel::gpu {
class Buffer;
class SamplerState;
class Texture;
} // namespace quorbel::gpu

// A node that draws a rectangle of `size` local pixels, placed by its world matrix, with an opacity, a
// blending mode and a premultiplied-alpha flag. Drawing runs six overridable steps in a fixed order, so a
// subclass replaces single steps.
class RenderQuad : public RenderNode {
public:
    RenderQuad(KRContext* context, float2 size);

    std::array<Vertex, 4> vertices;
    FragmentBlending fragmentBlending;
    std::shared_ptr<quorbel::gpu::Buffer> vertexBuffer;
    bool hasPendingFragmentUpdates = true;
    // The GPU copy of the blending record, written at update. Draws never bind it: they pass
    // uploadedFragmentBlending() inline, so frames still in flight keep the record they were encoded with.
    std::shared_ptr<quorbel::gpu::Buffer> fragmentBuffer;
    PipelineStates::RenderDescriptor pipelineDescriptor{"vertex_default", "fragment_default", std::nullopt};
    // A backdrop: composited under what the target already holds, its blending mode unused. Drawn after
    // the layers, it shows through wherever they leave the target transparent.
    bool drawsBehind = false;

    float2 size() const { return size_; }
    void setSize(float2 size);

    KRBlendingMode blendingMode() const;
    void setBlendingMode(KRBlendingMode mode);
    float alpha() const { return fragmentBlending.alpha; }
    void setAlpha(float alpha);
    bool premultipliedAlpha() const { return fragmentBlending.premultipliedAlpha; }
    void setPremultipliedAlpha(bool premultiplied);

    void updateVertices();
    void aspectFill(float2 target);
    void aspectFit(float2 target);
    // point is (x, y, 1) in viewport pixels; edges count as inside.
    bool contains(float3 point) const;

    void update() override;
    void render(quorbel::gpu::RenderCommandEncoder& encoder) override;

    // The drawing steps, sent in this order by setupRender.
    virtual void setupRender(quorbel::gpu::RenderCommandEncoder& encoder);
    virtual void setPipelineDescriptor();
    virtual void setPipelineState(quorbel::gpu::RenderCommandEncoder& encoder);
    // The descriptor whose pipeline setPipelineState binds: pipelineDescriptor, unless a subclass knows a
    // cheaper function that gives the same pixels this frame.
    virtual PipelineStates::RenderDescriptor drawingDescriptor() const { return pipelineDescriptor; }
    virtual void setVertexResources(quorbel::gpu::RenderCommandEncoder& encoder);
    virtual void setSamplerState(quorbel::gpu::RenderCommandEncoder& encoder);
    virtual void setFragmentResources(quorbel::gpu::RenderCommandEncoder& encoder);
    virtual void drawPrimitives(quorbel::gpu::RenderCommandEncoder& encoder);

    // The default sampler's filtering as it turns out for `texture` stretched over this quad in the
    // encoder's target; the default sampler itself without a texture.
    std::shared_ptr<quorbel::gpu::SamplerState>
    samplerFor(const quorbel::gpu::Texture* texture, const quorbel::gpu::RenderCommandEncoder& encoder) const;
    // The same for a target of `targetSize` pixels.
    std::shared_ptr<quorbel::gpu::SamplerState> samplerFor(const quorbel::gpu::Texture* texture,
                                                           float2 targetSize) const;

    // Whether the shaders fade the pixels the quad's edges cross on a single-sampled target, by the share
    // of each that the quad covers. Plain quads keep hard edges: the rim the smoothing adds would stretch
    // their corner colours.
    virtual bool smoothsEdges() const { return false; }
    // Whether the quad's pixels change from frame to frame by themselves, so a copy of them is stale at once.
    virtual bool animates() const { return false; }

    // The blending record as last uploaded by update(): what this frame's draws use.
    const FragmentBlending& uploadedFragmentBlending() const { return uploadedBlending_; }

private:
    void fit(float2 target, bool fill);
    void markBlendingChanged() { hasPendingFragmentUpdates = true; }

    float2 size_{0, 0};
    FragmentBlending uploadedBlending_;
};
