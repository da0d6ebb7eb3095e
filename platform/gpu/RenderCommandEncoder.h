#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class Buffer;
class Texture;
class SamplerState;
class RenderPipelineState;

// Records draws into one render pass. Bindings are sticky for the life of the encoder, across pipeline
// changes; an unset (or nil) texture reads a 1x1 transparent-black texture, an unset buffer reads zeros.
// Buffers and inline bytes share one index space per stage. The viewport defaults to the whole
// attachment with Metal's orientation: viewport pixel (0,0) is texel row 0, clip y = +1 is the top.
class RenderCommandEncoder {
public:
    struct Impl;
    RenderCommandEncoder(std::unique_ptr<Impl> impl);
    ~RenderCommandEncoder();
    RenderCommandEncoder(const RenderCommandEncoder&) = delete;
    RenderCommandEncoder& operator=(const RenderCommandEncoder&) = delete;

    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state);

    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);

    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);

    // A draw without a pipeline, or whose pipeline's sample count or pixel format differs from the
    // attachment, is skipped.
    void drawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount, size_t instanceCount = 1,
                        size_t baseInstance = 0);
    void drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType,
                               const std::shared_ptr<Buffer>& indexBuffer, size_t indexBufferOffset,
                               size_t instanceCount = 1);

    void endEncoding();

    // The pass's colour attachment size in pixels.
    size_t targetWidth() const;
    size_t targetHeight() const;
    size_t targetSampleCount() const;

    // Draws skipped because they could not run on this pass (no pipeline, mismatched attachment).
    size_t skippedDrawCount() const;
    std::string label;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
