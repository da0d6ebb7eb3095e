#pragma once

#include "QVMetalCanvas/BrushInstanceBuffers.h"
#include "QVMetalCanvas/BrushLanczosScale.h"
#include "QVMetalCanvas/BrushRegionMerge.h"
#include "QVMetalCanvas/Filters.h"
#include "QVMetalCanvas/KRMath.h"
#include "QVMetalCanvas/KRTextureProvider.h"
#include "QVMetalCanvas/PipelineStates.h"
#include "platform/gpu/RenderPass.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorbel::gpu {
class Buffer;
class CommandBuffer;
class RenderCommandEncoder;
class Texture;
} // namespace quorbel::gpu

class KRContext;
class KRImage;
class RenderQuad;

// Paints brush strokes live onto a base image and provides the result. The stamps of the current stroke
// accumulate in strokeTexture; every frame that brings something new merges the stroke over the base
// (tempTexture) into output with the weight strokeAlpha; ending the stroke copies output into the base, and
// clear empties the stroke texture for the next stroke. A frame that only adds stamps merges just the pixels
// they cover; the first frame, a clear, a scaled initial image, an end of stroke, a new strokeAlpha or
// other textures merge the whole output, except a clear while the output is still the base (right after an
// end of stroke), which needs no merge at all.
class BrushStrokeGenerator : public KRTextureProvider {
public:
    enum class State : uint8_t { initial = 0, ready = 1, endStroke = 2 };

    // inputTexture: the initial image, adopted as the base when its pixel size and format equal the
    // generator's, otherwise Lanczos-scaled into a base of its own at the first render. Without it the base
    // starts opaque white. useContextSampleCount draws the stamps multisampled at the context's sample count
    // (resolved into the stroke texture); otherwise with one sample.
    BrushStrokeGenerator(KRContext* context, std::shared_ptr<quorbel::gpu::Texture> inputTexture,
                         bool useContextSampleCount, float2 size);

    const std::shared_ptr<KRImage>& brush() const { return brush_; }
    // A non-null image also replaces brushQuad with an image node of it; null leaves brushQuad as it was.
    void setBrush(const std::shared_ptr<KRImage>& image);

    KRContext* context;
    float2 size;
    float strokeAlpha = 1.0f;
    PipelineStates::RenderDescriptor pipelineDescriptor;
    quorbel::gpu::RenderPassDescriptor renderPassDescriptor;
    std::shared_ptr<quorbel::gpu::Texture> output;
    std::shared_ptr<quorbel::gpu::Texture> strokeTexture;
    std::shared_ptr<quorbel::gpu::Texture> tempTexture;
    std::vector<float3x3> toRenderTransforms;
    std::shared_ptr<RenderQuad> brushQuad;
    std::shared_ptr<quorbel::gpu::Buffer> transformsBuffer;
    int transformsBufferSize = 10;
    int toRenderCount = 0;
    State state = State::initial;
    std::unique_ptr<MergeFilter> mergeFilter;
    std::unique_ptr<FillFilter> fillFilter;
    bool hasInitTexture = false;
    std::shared_ptr<quorbel::gpu::Texture> inputTexture;

    // Queues one stamp centred on the point (output pixels); nothing without a brush quad.
    void addStamp(float2 point);
    // The next render empties the stroke texture (and draws no stamps in that frame).
    void clear();
    // The next render copies the merged output into the base.
    void endStroke();

    std::shared_ptr<quorbel::gpu::Texture> provideTexture() override { return output; }
    void willRender() override;
    void render() override;

    // Binding steps of the stamp draw; subclasses add per-instance data.
    virtual void setVertexBytes(quorbel::gpu::RenderCommandEncoder& encoder);
    virtual void setFragmentBytes(quorbel::gpu::RenderCommandEncoder& encoder);

protected:
    // Called with the stroke pass's command buffer just before it commits, when stamps were drawn: every
    // per-instance buffer the draw read must be kept from rewriting until it completes. Subclasses with
    // buffers of their own mark them too.
    virtual void willCommitStamps(quorbel::gpu::CommandBuffer& commandBuffer);

    // The pool of transformsBuffer: never rewritten while a frame in flight reads it. A pool hands its
    // buffers out interchangeably, so a subclass keeps a pool of its own for each further per-instance
    // buffer.
    BrushInstanceBuffers instanceBuffers;

private:
    // What a merge of the whole output used. While the generator's textures and strokeAlpha are still
    // these, output outside the pixels of new stamps is what that merge wrote.
    struct MergeInputs {
        std::weak_ptr<quorbel::gpu::Texture> stroke;
        std::weak_ptr<quorbel::gpu::Texture> base;
        std::weak_ptr<quorbel::gpu::Texture> output;
        float alpha = 1.0f;
    };
    enum class Merge { none, stamps, whole };

    // Whether the last merge of the whole output used the current textures (and strokeAlpha, unless
    // `anyAlpha`).
    bool wholeMergeIsCurrent(bool anyAlpha) const;
    // The merge this render needs, given whether it clears the stroke texture and scales the initial image.
    Merge mergeFor(bool clearing, bool scaling) const;
    void encodeStrokePass(quorbel::gpu::CommandBuffer& commandBuffer, bool& drewStamps);
    void encodeComputeSteps(quorbel::gpu::CommandBuffer& commandBuffer, Merge merge, bool clearing);

    std::shared_ptr<KRImage> brush_;
    BrushLanczosScale lanczosScale_;
    BrushRegionMerge regionMerge_;
    // The pixels the stamps uploaded for the next render cover.
    quorbel::gpu::Region stampsRegion_;
    std::optional<MergeInputs> wholeMerge_;
    // Output holds the base as it is: the end of a stroke was copied into the base, or an empty stroke was
    // merged, and no stamp has been merged since.
    bool outputIsBase_ = false;
};
