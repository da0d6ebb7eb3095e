#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

// A compute kernel. Its threadgroup size is a specialisation constant (local_size_x_id etc. in
// shaders/bindings.glsl), fixed per dispatch by threadsPerThreadgroup.
class ComputePipelineState {
public:
    struct Impl;
    ComputePipelineState(std::unique_ptr<Impl> impl);
    ~ComputePipelineState();
    ComputePipelineState(const ComputePipelineState&) = delete;
    ComputePipelineState& operator=(const ComputePipelineState&) = delete;

    // The subgroup size of the device.
    size_t threadExecutionWidth() const;
    size_t maxTotalThreadsPerThreadgroup() const;
    const std::string& label() const;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
