/*
 * Draws a rectangular node whose corners span its size in local pixels, placed by the node's
 * anchored transform. A size change rebuilds the four corners and their vertex buffer. The
 * blending setters only edit fragmentBlending and raise a pending flag; update() then copies that
 * record into uploadedBlending_, which every draw passes inline. render runs setupRender, whose
 * steps bind a pipeline chosen from drawsBehind and the uploaded blending mode, bind the vertex
 * data, matrices, sampler and record, and then draw two indexed triangles.
 */
#include "QVMetalCanvas/RenderQuad.h"

#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/TextureFiltering.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cstring>

namespace gpu = quorbel::gpu;

namespace {

// Corners go round the rectangle in the order the shared indices 0, 1, 2, 2, 3, 0 expect, and
// texture positions span 0 to 1, so the texture stretches over the whole quad.
std::array<Vertex, 4> cornersFor(float2 size) {
    const float w = size.x;
    const float h = size.y;
    return {Vertex{{0, 0}, {0, 0}, {1, 0, 0, 1}}, Vertex{{w, 0}, {1, 0}, {0, 1, 0, 1}},
            Vertex{{w, h}, {1, 1}, {0, 0, 1, 1}}, Vertex{{0, h}, {0, 1}, {1, 1, 1, 1}}};
}

} // namespace

RenderQuad::RenderQuad(KRContext* context, float2 size)
    : RenderNode(context), vertices(cornersFor({500, 500})) {
    size_ = size;
    updateVertices();
    // Eight bytes, one FragmentBlending; the first update() fills it, since
    // hasPendingFragmentUpdates starts true.
    fragmentBuffer = context->device->makeBuffer(sizeof(FragmentBlending), 0);
}

void RenderQuad::setSize(float2 size) {
    size_ = size;
    updateVertices();
}

void RenderQuad::updateVertices() {
    vertices = cornersFor(size_);
    // A new buffer on each call, with 4 × 32 = 128 bytes copied from vertices.
    vertexBuffer = context->device->makeBuffer(vertices.data(), sizeof(vertices), 0);
}

KRBlendingMode RenderQuad::blendingMode() const {
    // A raw value with no matching mode reads as normal.
    return KRBlendingModeFromRaw(fragmentBlending.blendingMode).value_or(KRBlendingMode::normal);
}

void RenderQuad::setBlendingMode(KRBlendingMode mode) {
    fragmentBlending.blendingMode = rawValue(mode);
    // Nothing reaches the GPU here; draws use the change from the next update() on.
    markBlendingChanged();
}

void RenderQuad::setAlpha(float alpha) {
    fragmentBlending.alpha = alpha;
    markBlendingChanged();
}

void RenderQuad::setPremultipliedAlpha(bool premultiplied) {
    fragmentBlending.premultipliedAlpha = premultiplied;
    markBlendingChanged();
}

void RenderQuad::aspectFill(float2 target) {
    fit(target, true);
}

void RenderQuad::aspectFit(float2 target) {
    fit(target, false);
}

// Example: size 1000 x 500 into target 800 x 800 gives sx 0.8 and sy 1.6. Fit takes 0.8, so the
// quad is 800 x 400 with oy = 200. Fill takes 1.6, so it is 1600 x 800 with ox = -400. A
// zero-sized quad leaves the transform unchanged.
void RenderQuad::fit(float2 target, bool fill) {
    const float w = size_.x;
    const float h = size_.y;
    if (w == 0 || h == 0) {
        return;
    }
    const float sx = target.x / w;
    const float sy = target.y / h;
    const float s = fill ? std::max(sx, sy) : std::min(sx, sy);
    setTransform(float3x3Scale(s, s));
    const float ox = (target.x - s * w) * 0.5f;
    const float oy = (target.y - s * h) * 0.5f;
    // Scale first, then the centring shift, so the spare or overflowing room is split evenly on
    // both sides.
    setTransform(float3x3Translation(ox, oy) * float3x3Scale(s, s));
}

bool RenderQuad::contains(float3 point) const {
    // Maps the point back from viewport pixels to local pixels, where the quad is simply 0 ...
    // size on each axis.
    const float3 q = float3x3Inverse(anchoredTransform()) * point;
    if (q.x < 0) {
        return false;
    }
    if (q.x > size_.x) {
        return false;
    }
    if (q.y < 0) {
        return false;
    }
    return q.y <= size_.y;
}

void RenderQuad::update() {
    if (hasPendingFragmentUpdates) {
        // The flag is cleared before the copy; a setter called later raises it again for the next
        // update.
        hasPendingFragmentUpdates = false;
        uploadedBlending_ = fragmentBlending;
        // No draw binds this buffer (they take the record inline), so it is rewritten in place.
        if (fragmentBuffer) {
            std::memcpy(fragmentBuffer->contents(), &uploadedBlending_, sizeof(FragmentBlending));
        }
    }
    RenderNode::update();
}

void RenderQuad::render(gpu::RenderCommandEncoder& encoder) {
    // A hidden quad encodes nothing, not even the base class's render.
    if (!isVisible) {
        return;
    }
    setupRender(encoder);
    RenderNode::render(encoder);
}

void RenderQuad::setupRender(gpu::RenderCommandEncoder& encoder) {
    // The pipeline is bound before the resources and the draw comes last, so a subclass that
    // replaces one step keeps the others in place.
    setPipelineDescriptor();
    setPipelineState(encoder);
    setVertexResources(encoder);
    setSamplerState(encoder);
    setFragmentResources(encoder);
    drawPrimitives(encoder);
}

void RenderQuad::setPipelineDescriptor() {}

void RenderQuad::setPipelineState(gpu::RenderCommandEncoder& encoder) {
    auto& states = *context->pipelineStates;
    const auto descriptor = drawingDescriptor();
    std::shared_ptr<gpu::RenderPipelineState> state;
    // drawsBehind wins over any blending mode. The mode compared is the uploaded one, so the
    // pipeline matches the record this draw passes.
    if (drawsBehind) {
        state = states.renderPipelineStateBehind(descriptor);
    } else if (uploadedBlending_.blendingMode != rawValue(KRBlendingMode::normal)) {
        // The other modes combine with the colour already in the target, which fixed blending cannot do.
        state = states.renderPipelineStateReadingDestination(descriptor);
    }
    // Falls back to the plain pipeline when the special one is missing; with no pipeline at all,
    // nothing is bound.
    if (!state) {
        state = states.renderPipelineState(descriptor);
    }
    if (state) {
        encoder.setRenderPipelineState(state);
    }
}

void RenderQuad::setVertexResources(gpu::RenderCommandEncoder& encoder) {
    // Vertex slots: 0 holds the corners, 1 the viewport size, 2 the world matrix and 4 the edge
    // smoothing.
    encoder.setVertexBuffer(vertexBuffer, 0, 0);
    encoder.setVertexBytes(&viewportPixelSize, sizeof(float2), 1);
    const float3x3 world = anchoredTransform();
    encoder.setVertexBytes(&world, sizeof(float3x3), 2);
    // Without multisampling the shaders smooth the edges of quads that ask for it.
    const float4 edgeSmoothing{static_cast<float>(encoder.targetWidth()) / viewportPixelSize.x,
                               static_cast<float>(encoder.targetHeight()) / viewportPixelSize.y,
                               smoothsEdges() && encoder.targetSampleCount() == 1 &&
                                       viewportPixelSize.x > 0 && viewportPixelSize.y > 0
                                   ? 1.0f
                                   : 0.0f,
                               0};
    // x and y are target pixels per viewport pixel, for example 2160 / 1080 = 2. z switches
    // smoothing on, and a zero viewport keeps it off.
    encoder.setVertexBytes(&edgeSmoothing, sizeof(float4), 4);
}

void RenderQuad::setSamplerState(gpu::RenderCommandEncoder& encoder) {
    // The default sampler at slot 0 whatever the texture; samplerFor gives the choice that depends
    // on the texture.
    encoder.setFragmentSamplerState(context->pipelineStates->defaultSampler(), 0);
}

std::shared_ptr<gpu::SamplerState> RenderQuad::samplerFor(const gpu::Texture* texture,
                                                          const gpu::RenderCommandEncoder& encoder) const {
    // Measures the encoder's current target size.
    return samplerFor(texture, float2{static_cast<float>(encoder.targetWidth()),
                                      static_cast<float>(encoder.targetHeight())});
}

std::shared_ptr<gpu::SamplerState> RenderQuad::samplerFor(const gpu::Texture* texture, float2 target) const {
    const auto& states = *context->pipelineStates;
    if (!texture) {
        return states.defaultSampler();
    }
    // The corners' texture positions give the texture's stretch over the quad (0 ... 1 unless changed).
    const Vertex& first = vertices[0];
    // Corner 2 lies diagonally opposite corner 0, so one pair gives the spans on both axes.
    const Vertex& opposite = vertices[2];
    const float spanX = opposite.position.x - first.position.x;
    const float spanY = opposite.position.y - first.position.y;
    // A collapsed quad has no texel density to measure.
    if (spanX == 0 || spanY == 0) {
        return states.defaultSampler();
    }
    // For example, a 1000-texel-wide texture over texture positions 0 ... 1 on a 500-pixel span
    // gives 2 texels per local pixel.
    const float2 texelsPerLocalPixel{static_cast<float>(texture->width()) *
                                         (opposite.texturePosition.x - first.texturePosition.x) / spanX,
                                     static_cast<float>(texture->height()) *
                                         (opposite.texturePosition.y - first.texturePosition.y) / spanY};
    // The answer of textureMinifies selects which filtering of the default sampler is returned.
    return states.defaultSampler(
        textureMinifies(anchoredTransform(), texelsPerLocalPixel, viewportPixelSize, target));
}

// Takes uploadedBlending_, not fragmentBlending, so setters run after update() wait for the next
// one.
void RenderQuad::setFragmentResources(gpu::RenderCommandEncoder& encoder) {
    // Inline bytes: the record of this frame travels with the frame's own command buffer.
    encoder.setFragmentBytes(&uploadedBlending_, sizeof(FragmentBlending), 0);
}

void RenderQuad::drawPrimitives(gpu::RenderCommandEncoder& encoder) {
    const auto& common = *context->buffers->common;
    // Six uint16 indices from the context's shared buffer, forming two triangles over the four
    // corners in vertex slot 0.
    encoder.drawIndexedPrimitives(gpu::PrimitiveType::triangle, static_cast<size_t>(common.indicesCount),
                                  gpu::IndexType::uint16, common.quadIndexBuffer, 0);
}
