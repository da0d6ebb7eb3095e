#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/gpu/Types.h"

namespace quorbel::gpu {

class DeviceContext;

// A GPU buffer in shared (host-visible, coherent) memory, zero-initialised. Writes through contents() are
// seen by every command buffer committed afterwards.
class Buffer {
public:
    struct Impl;
    Buffer(std::unique_ptr<Impl> impl);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void* contents() const;
    size_t length() const;
    ResourceOptions resourceOptions() const;
    std::string label;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace quorbel::gpu
