/*
 * Extends the engine's brush stroke generator with a colour per stamp. The constructor sizes a
 * colour buffer and selects the displacement shaders. Before each frame, willRender copies the
 * queued colours into a buffer taken from its own pool. setVertexBytes binds that buffer at index
 * 3. willCommitStamps then ties it to the command buffer that reads it. toRenderColors has to stay
 * in step with the stamps the base class queues.
 */
#include "Editor/Canvas/BrushDisplaceGenerator.h"

#include "QVMetalCanvas/KRContext.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

#include <algorithm>
#include <cstring>

namespace gpu = quorbel::gpu;

namespace {

size_t colorsLength(int count) {
    // A negative count gives a length of 0 instead of wrapping when converted to size_t.
    return static_cast<size_t>(std::max(count, 0)) * sizeof(float3);
}

} // namespace

BrushDisplaceGenerator::BrushDisplaceGenerator(KRContext* context, std::shared_ptr<gpu::Texture> initialImage,
                                               bool useContextSampleCount, float2 size)
    : BrushStrokeGenerator(context, std::move(initialImage), useContextSampleCount, size),
      colorBuffers_(*context->device) {
    // The buffer starts with room for as many colours as the base class holds transforms.
    colorsCapacity_ = transformsBufferSize;
    colorsBuffer = colorBuffers_.writable(nullptr, colorsLength(colorsCapacity_));
    pipelineDescriptor.fragmentFunction = "fragment_brush_displace";
    pipelineDescriptor.vertexFunction = "vertex_brush_displace_instanced";
}

void BrushDisplaceGenerator::willRender() {
    // A pending clear keeps the stamps queued for the next frame, and their colours with them.
    if (renderPassDescriptor.colorAttachments[0].loadAction == gpu::LoadAction::clear) {
        return;
    }
    BrushStrokeGenerator::willRender();
    const int m = static_cast<int>(toRenderColors.size());
    // Growth goes to m + 1. For example, 12 colours over a capacity of 10 raise it to 13, and the
    // pool is asked for 13 × sizeof(float3) bytes.
    if (m > colorsCapacity_) {
        colorsCapacity_ = m + 1;
    }
    if (m > 0) {
        // If the request fails, the previous buffer is kept. The length check below then decides
        // whether it still fits.
        if (auto writable = colorBuffers_.writable(colorsBuffer, colorsLength(colorsCapacity_))) {
            colorsBuffer = writable;
        }
        if (colorsBuffer && colorsBuffer->length() >= colorsLength(m)) {
            std::memcpy(colorsBuffer->contents(), toRenderColors.data(), colorsLength(m));
        } else {
            // When no buffer is large enough, no stamp is drawn this frame rather than stamps
            // reading colours that were never written.
            toRenderCount = 0;
        }
    }
    // An instance without a colour would read past the colours written this frame.
    toRenderCount = std::min(toRenderCount, m);
    // This frame's colours are consumed here. On the pending-clear path above they are kept
    // instead.
    toRenderColors.clear();
}

void BrushDisplaceGenerator::setVertexBytes(gpu::RenderCommandEncoder& encoder) {
    BrushStrokeGenerator::setVertexBytes(encoder);
    // The buffer is bound at offset 0 and index 3, where the instanced vertex shader reads one
    // colour per instance.
    encoder.setVertexBuffer(colorsBuffer, 0, 3);
}

void BrushDisplaceGenerator::setFragmentBytes(gpu::RenderCommandEncoder& encoder) {
    BrushStrokeGenerator::setFragmentBytes(encoder);
}

void BrushDisplaceGenerator::willCommitStamps(gpu::CommandBuffer& commandBuffer) {
    BrushStrokeGenerator::willCommitStamps(commandBuffer);
    // Tells the pool that commandBuffer reads this buffer, so it isn't handed out for rewriting
    // while that frame is in flight.
    colorBuffers_.markInFlight(colorsBuffer, commandBuffer);
}
