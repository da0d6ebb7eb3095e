#pragma once

#include "platform/gpu/Types.h"

#include <cstddef>
#include <functional>

namespace quorbel::gpu {
class Device;
}

// What the device can do, probed once when a context is made.
class DeviceFeatureSupport {
public:
    using FamilyProbe = std::function<bool(quorbel::gpu::GPUFamily)>;
    using SampleCountProbe = std::function<bool(size_t)>;

    explicit DeviceFeatureSupport(const quorbel::gpu::Device& device);
    // The same probe over any answers, so the rule can be checked without a particular device.
    DeviceFeatureSupport(const FamilyProbe& supportsFamily,
                         const SampleCountProbe& supportsTextureSampleCount);

    // The device belongs to GPU family common 3: compute filters dispatch exact thread counts.
    bool nonUniformThreadgroupSize = false;
    // The largest texture sample count in 1...11 the device supports (1 when none above 1 is).
    int maxSampleCount = 1;
};
