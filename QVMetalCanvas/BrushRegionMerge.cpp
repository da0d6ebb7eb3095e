/*
 * Records the stroke-over-base merge for one rectangle of the output. encode clips the region to
 * the stroke texture, packs the clipped bounds and alpha into MergeParameters, and dispatches the
 * merge kernel over just that rectangle's pixels on the caller's encoder.
 */
#include "QVMetalCanvas/BrushRegionMerge.h"

#include "QVMetalCanvas/KRContext.h"
#include "QVMetalCanvas/KRFilter.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipeline.h"
#include "platform/gpu/Texture.h"

#include <algorithm>
#include <cstdint>

namespace gpu = quorbel::gpu;

namespace {

constexpr const char* kKernel = "compute_brush_merge_region";

// Sent with setBytes at index 0, so its layout must stay as the kernel reads it: a float, an int32
// written as 0, then the origin and the exclusive end of the rectangle, 24 bytes in all as the
// static_assert checks.
struct MergeParameters {
    float alpha;
    int32_t unused;
    int32_t originX, originY;
    int32_t endX, endY;
};
static_assert(sizeof(MergeParameters) == 24);

} // namespace

BrushRegionMerge::BrushRegionMerge(KRContext* context) : context_(context) {}

bool BrushRegionMerge::encode(gpu::ComputeCommandEncoder& encoder,
                              const std::shared_ptr<gpu::Texture>& stroke,
                              const std::shared_ptr<gpu::Texture>& base,
                              const std::shared_ptr<gpu::Texture>& output, float alpha,
                              const gpu::Region& region) {
    if (!stroke || !base || !output) {
        return false;
    }
    // Clamping the origin first keeps the subtractions below from wrapping: a region at x 300 on a
    // 256-wide stroke gives x0 256 and width 0, which returns true with nothing recorded.
    const size_t x0 = std::min(region.origin.x, stroke->width());
    const size_t y0 = std::min(region.origin.y, stroke->height());
    const size_t width = std::min(region.size.width, stroke->width() - x0);
    const size_t height = std::min(region.size.height, stroke->height() - y0);
    if (width == 0 || height == 0) {
        return true;
    }
    auto pipeline = context_->pipelineStates->computePipelineState({kKernel});
    if (!pipeline) {
        return false;
    }
    const size_t w = std::max<size_t>(1, pipeline->threadExecutionWidth());
    // Threadgroups are one execution width wide and as tall as the per-group thread limit allows,
    // with at least one thread each way.
    const gpu::Size group{w, std::max<size_t>(1, pipeline->maxTotalThreadsPerThreadgroup() / w), 1};
    const MergeParameters parameters{alpha,
                                     0,
                                     static_cast<int32_t>(x0),
                                     static_cast<int32_t>(y0),
                                     static_cast<int32_t>(x0 + width),
                                     static_cast<int32_t>(y0 + height)};
    encoder.setComputePipelineState(pipeline);
    encoder.setTexture(stroke, 0);
    encoder.setTexture(base, 1);
    encoder.setTexture(output, 2);
    encoder.setBytes(&parameters, sizeof(parameters), 0);
    encoder.dispatchThreadgroups(KRFilter::threadgroupsFor(width, height, group), group);
    return true;
}
