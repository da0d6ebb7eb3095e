/*
 * Builds the engine's root context: the options (given or defaulted), the system GPU device, its
 * command queue and the objects made from that device, then prints the module version on standard
 * output. makeCommandBuffer is the shared way to get work onto that one queue.
 */
#include "QVMetalCanvas/KRContext.h"

#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Library.h"

#include <cstdio>
#include <cstdlib>

std::string KRContextInfo::version = "0.1";

namespace {

// A given options object is returned as it is, so every holder shares it; only a null gets a fresh
// one.
std::shared_ptr<KRContextOptions> optionsOrDefaults(std::shared_ptr<KRContextOptions> options) {
    if (options) {
        return options;
    }
    auto defaults = std::make_shared<KRContextOptions>();
    defaults->colorPixelFormat = quorbel::gpu::PixelFormat::bgra8Unorm;
    defaults->preferredFPS = 120;
    defaults->clearColor = {0, 0, 0, 1};
    defaults->sampleCount = 1;
    defaults->captureFramebuffer = true;
    return defaults;
}

std::shared_ptr<quorbel::gpu::Device> systemDevice() {
    auto device = quorbel::gpu::createSystemDefaultDevice();
    if (!device) {
        // The application checks for GPU support before it opens an editor; reaching this is a setup error.
        std::fprintf(stderr, "QVMetalCanvas: no GPU device is available\n");
        std::abort();
    }
    return device;
}

} // namespace

// Members start in their declaration order, which this list follows: pipelineStates reads options
// and library, so both must stay declared above it.
KRContext::KRContext(std::shared_ptr<Options> givenOptions)
    : options(optionsOrDefaults(std::move(givenOptions))), device(systemDevice()),
      commandQueue(device->makeCommandQueue()), buffers(std::make_shared<TrippleBuffer>(*device)),
      library(std::make_shared<Library>(device->makeDefaultLibrary())),
      pipelineStates(std::make_shared<PipelineStates>(*device, *library, options)),
      deviceFeatures(std::make_shared<DeviceFeatureSupport>(*device)) {
    std::printf("using Talvo Metal Canvas version %s\n", KRContextInfo::version.c_str());
    std::fflush(stdout);
}

std::shared_ptr<quorbel::gpu::CommandBuffer> KRContext::makeCommandBuffer() const {
    return commandQueue ? commandQueue->makeCommandBuffer() : nullptr;
}
