#pragma once

#include "QVMetalCanvas/DeviceFeatureSupport.h"
#include "QVMetalCanvas/KRContextOptions.h"
#include "QVMetalCanvas/KRObject.h"
#include "QVMetalCanvas/Library.h"
#include "QVMetalCanvas/PipelineStates.h"
#include "QVMetalCanvas/TrippleBuffer.h"

#include <memory>
#include <string>

namespace quorbel::gpu {
class CommandBuffer;
class CommandQueue;
class Device;
} // namespace quorbel::gpu

// The module version written when a context is made.
class KRContextInfo {
public:
    static std::string version;
};

// The root of the engine: the device, the one command queue, the frame gate, the shader library and the
// pipeline caches. Every other engine object keeps a non-owning pointer to its context, which outlives them.
class KRContext : public KRObject {
public:
    using Options = KRContextOptions;

    // Nil options give a fresh Options with the defaults; a given instance is used itself, not copied.
    explicit KRContext(std::shared_ptr<Options> options = nullptr);

    int preferredFPS() const { return options->preferredFPS; }

    // A command buffer of the one queue; none when the device made no queue or refused a buffer, and then
    // the caller does nothing.
    std::shared_ptr<quorbel::gpu::CommandBuffer> makeCommandBuffer() const;

    const std::shared_ptr<Options> options;
    const std::shared_ptr<quorbel::gpu::Device> device;
    const std::shared_ptr<quorbel::gpu::CommandQueue> commandQueue;
    const std::shared_ptr<TrippleBuffer> buffers;
    const std::shared_ptr<Library> library;
    const std::shared_ptr<PipelineStates> pipelineStates;
    std::shared_ptr<DeviceFeatureSupport> deviceFeatures;
};
