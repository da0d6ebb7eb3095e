#pragma once

#include "QVMetalCanvas/BrushStrokeGenerator.h"

#include <memory>
#include <vector>

// Paints a layer's displacement map: the engine's stroke generator with a colour per stamp (direction in
// [0, 1), draw 1 or erase 0, strength), passed per instance at vertex buffer 3 (16 bytes each) and written
// by its own two shaders. The tool appends one colour right before each addStamp.
class BrushDisplaceGenerator : public BrushStrokeGenerator {
public:
    BrushDisplaceGenerator(KRContext* context, std::shared_ptr<quorbel::gpu::Texture> inputTexture,
                           bool useContextSampleCount, float2 size);

    std::vector<float3> toRenderColors;
    std::shared_ptr<quorbel::gpu::Buffer> colorsBuffer;
    // Stays empty: the initial image is the base class's.
    std::shared_ptr<quorbel::gpu::Texture> inputTexture;

    void willRender() override;
    void setVertexBytes(quorbel::gpu::RenderCommandEncoder& encoder) override;
    void setFragmentBytes(quorbel::gpu::RenderCommandEncoder& encoder) override;

    // Colours colorsBuffer holds room for.
    int colorsCapacity() const { return colorsCapacity_; }

protected:
    void willCommitStamps(quorbel::gpu::CommandBuffer& commandBuffer) override;

private:
    // colorsBuffer's own pool: never rewritten while a frame in flight reads it.
    BrushInstanceBuffers colorBuffers_;
    int colorsCapacity_ = 10;
};
