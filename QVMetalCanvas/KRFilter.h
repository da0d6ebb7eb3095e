#pragma once

#include "QVMetalCanvas/PipelineStates.h"
#include "platform/gpu/Types.h"

#include <memory>

namespace quorbel::gpu {
class ComputeCommandEncoder;
class Texture;
} // namespace quorbel::gpu

class KRContext;

// One compute pass: a kernel over every pixel of `input`, writing `output` of the same size and format.
// Parameters reach the kernel at buffer index 0. The filter only records into the caller's encoder.
class KRFilter {
public:
    explicit KRFilter(KRContext* context);
    virtual ~KRFilter() = default;
    KRFilter(const KRFilter&) = delete;
    KRFilter& operator=(const KRFilter&) = delete;

    KRContext* context;
    bool nonUniformThreadgroupSize = false;
    std::shared_ptr<quorbel::gpu::Texture> input;
    std::shared_ptr<quorbel::gpu::Texture> output;
    PipelineStates::ComputeDescriptor pipelineDescriptor{"compute_saturation"};
    bool pendingChanges = false;
    int w = 0;
    int h = 0;
    quorbel::gpu::Size threadsPerThreadgroup{0, 0, 1};

    // Whether encode could dispatch given an input: the kernel has a pipeline state and its parameters.
    bool canRun() const;
    // Fetches the kernel's pipeline state and sets it; false when the cache has none.
    bool setPipelineState(quorbel::gpu::ComputeCommandEncoder& encoder);
    virtual void setParameters(quorbel::gpu::ComputeCommandEncoder& encoder);
    virtual void setTextures(quorbel::gpu::ComputeCommandEncoder& encoder);
    // Records the pass and clears pendingChanges. Returns false, leaving pendingChanges as it was, when
    // nothing was dispatched: no input, no pipeline state, no output or (in subclasses) no parameters.
    virtual bool encode(quorbel::gpu::ComputeCommandEncoder& encoder);

    // A fresh private read/write texture like the input, or null without an input.
    void makeOutput();

    // Threadgroups covering width x height when every group is threadsPerGroup large.
    static quorbel::gpu::Size threadgroupsFor(size_t width, size_t height,
                                              quorbel::gpu::Size threadsPerGroup);

protected:
    virtual bool hasParameters() const { return true; }
};
