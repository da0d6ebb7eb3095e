#pragma once

#include "QVMetalCanvas/BrushInstanceBuffers.h"
#include "QVMetalCanvas/KRMath.h"
#include "QVMetalCanvas/KRTextureProvider.h"
#include "platform/gpu/RenderPass.h"

#include <memory>
#include <vector>

namespace quorbel::gpu {
class Buffer;
class RenderPipelineState;
class Texture;
} // namespace quorbel::gpu

class KRContext;
class KRImage;
class RenderQuad;

// Paints copies of a brush image ("stamps") into an output texture that keeps everything painted so far.
// Each stamp is one instance of the brush quad, moved by its own translation; all stamps queued since the
// previous frame go out in one instanced draw. The first render clears the output to opaque white.
class BrushGenerator : public KRTextureProvider {
public:
    BrushGenerator(KRContext* context, float2 size);

    const std::shared_ptr<KRImage>& brush() const { return brush_; }
    // A non-null image also replaces brushQuad with an image node of it; null leaves brushQuad as it was.
    void setBrush(const std::shared_ptr<KRImage>& image);

    KRContext* context;
    // Built for one sample: the output is a one-sample texture whatever the canvas's sample count.
    std::shared_ptr<quorbel::gpu::RenderPipelineState> pipelineState;
    // Sent to the vertex function; changing it later does not resize the output.
    float2 size;
    quorbel::gpu::RenderPassDescriptor renderPassDescriptor;
    std::shared_ptr<quorbel::gpu::Texture> output;
    std::vector<float3x3> toRenderTransforms;
    std::shared_ptr<RenderQuad> brushQuad;
    std::shared_ptr<quorbel::gpu::Buffer> transformsBuffer;
    int transformsBufferSize = 10;
    int toRenderCount = 0;

    // Queues one stamp centred on the point (output pixels); nothing without a brush quad.
    void addStamp(float2 point);

    std::shared_ptr<quorbel::gpu::Texture> provideTexture() override { return output; }
    void willRender() override;
    void render() override;

private:
    std::shared_ptr<KRImage> brush_;
    BrushInstanceBuffers instanceBuffers_;
};
