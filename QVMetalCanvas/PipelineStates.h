#pragma once

#include "QVMetalCanvas/KRContextOptions.h"
#include "QVMetalCanvas/KRObject.h"
#include "platform/gpu/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace quorbel::gpu {
class ComputePipelineState;
class Device;
class RenderPipelineState;
class SamplerState;
} // namespace quorbel::gpu

class Library;

// Builds render and compute pipeline states once per key and serves them from caches; owns the sampler
// every textured draw uses. A build the device refuses gives no state, is not cached and is retried on the
// next request.
class PipelineStates : public KRObject {
public:
    struct RenderDescriptor {
        std::string vertexFunction;
        std::string fragmentFunction;
        // Absent: the context's options.sampleCount at the time of the first build.
        std::optional<int> sampleCount;
        bool operator==(const RenderDescriptor&) const = default;
    };

    struct ComputeDescriptor {
        std::string computeFunction;
        bool operator==(const ComputeDescriptor&) const = default;
    };

    struct RenderDescriptorHash {
        size_t operator()(const RenderDescriptor& d) const;
    };
    struct ComputeDescriptorHash {
        size_t operator()(const ComputeDescriptor& d) const;
    };

    PipelineStates(quorbel::gpu::Device& device, Library& library, std::shared_ptr<KRContextOptions> options);

    quorbel::gpu::Device* device() const { return device_; }
    Library* library() const { return library_; }
    const std::shared_ptr<KRContextOptions>& options() const { return options_; }
    const std::shared_ptr<quorbel::gpu::SamplerState>& defaultSampler() const { return defaultSampler_; }
    // The default sampler's filtering fixed for a texture known to be minified (nearest) or magnified
    // (linear) over a whole draw: the same pixels, without the rasteriser's per-pixel choice of filter.
    const std::shared_ptr<quorbel::gpu::SamplerState>& defaultSampler(bool minifying) const {
        return minifying ? nearestSampler_ : linearSampler_;
    }

    // Premultiplied source-over in fixed function: the pipeline for the normal blending mode.
    std::shared_ptr<quorbel::gpu::RenderPipelineState>
    renderPipelineState(const RenderDescriptor& descriptor);
    // The same functions built to read the colour already in the target, for the other blending modes:
    // the fragment function then composites itself.
    std::shared_ptr<quorbel::gpu::RenderPipelineState>
    renderPipelineStateReadingDestination(const RenderDescriptor& descriptor);
    // The same functions composited under what the target already holds (premultiplied destination-over):
    // for a backdrop drawn after the layers, so that their blending modes never see it.
    std::shared_ptr<quorbel::gpu::RenderPipelineState>
    renderPipelineStateBehind(const RenderDescriptor& descriptor);
    // The same functions writing their output as it is, without blending, into a target of `format`: for
    // data a later draw reads rather than for colours.
    std::shared_ptr<quorbel::gpu::RenderPipelineState>
    renderPipelineStateStoring(const RenderDescriptor& descriptor, quorbel::gpu::PixelFormat format);
    std::shared_ptr<quorbel::gpu::ComputePipelineState>
    computePipelineState(const ComputeDescriptor& descriptor);

    // How many times a pipeline was asked of the device, successful or not.
    size_t renderPipelineBuildCount() const { return renderBuilds_; }
    size_t computePipelineBuildCount() const { return computeBuilds_; }

private:
    enum class Compositing { over, readingDestination, behind, storing };
    using RenderCache =
        std::unordered_map<RenderDescriptor, std::shared_ptr<quorbel::gpu::RenderPipelineState>,
                           RenderDescriptorHash>;
    std::shared_ptr<quorbel::gpu::RenderPipelineState> cachedRenderState(RenderCache& cache,
                                                                         const RenderDescriptor& descriptor,
                                                                         Compositing compositing,
                                                                         quorbel::gpu::PixelFormat format);

    quorbel::gpu::Device* device_;
    Library* library_;
    std::shared_ptr<KRContextOptions> options_;
    RenderCache renderStates_;
    RenderCache destinationReadingStates_;
    RenderCache behindStates_;
    std::unordered_map<quorbel::gpu::PixelFormat, RenderCache> storingStates_;
    std::unordered_map<ComputeDescriptor, std::shared_ptr<quorbel::gpu::ComputePipelineState>,
                       ComputeDescriptorHash>
        computeStates_;
    std::shared_ptr<quorbel::gpu::SamplerState> defaultSampler_;
    std::shared_ptr<quorbel::gpu::SamplerState> nearestSampler_;
    std::shared_ptr<quorbel::gpu::SamplerState> linearSampler_;
    size_t renderBuilds_ = 0;
    size_t computeBuilds_ = 0;
};
