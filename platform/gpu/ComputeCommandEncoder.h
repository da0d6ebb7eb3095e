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
class ComputePipelineState;

// Records dispatches. Dispatches run in order: each sees the writes of the ones before it. Texture i is
// visible to kernels both as a sampled image (QV_COMPUTE_TEXTURE) and a storage image (QV_COMPUTE_IMAGE).
class ComputeCommandEncoder {
public:
    struct Impl;
    ComputeCommandEncoder(std::unique_ptr<Impl> impl);
    ~ComputeCommandEncoder();
    ComputeCommandEncoder(const ComputeCommandEncoder&) = delete;
    ComputeCommandEncoder& operator=(const ComputeCommandEncoder&) = delete;

    void setComputePipelineState(const std::shared_ptr<ComputePipelineState>& state);
    void setTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setBytes(const void* bytes, size_t length, uint32_t index);
    void setSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);

    void dispatchThreadgroups(const Size& threadgroupsPerGrid, const Size& threadsPerThreadgroup);
    // Threads beyond threadsPerGrid are launched to fill the last groups; kernels see the grid size
    // through QV_THREADS_PER_GRID and skip them.
    void dispatchThreads(const Size& threadsPerGrid, const Size& threadsPerThreadgroup);

    void endEncoding();
    std::string label;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
