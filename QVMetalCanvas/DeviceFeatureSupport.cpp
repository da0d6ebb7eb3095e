/*
 * Records what a device supports: the device constructor wraps its two queries as probes for the
 * probe constructor, which keeps the family answer and the largest sample count.
 */
#include "QVMetalCanvas/DeviceFeatureSupport.h"

#include "platform/gpu/Device.h"

DeviceFeatureSupport::DeviceFeatureSupport(const quorbel::gpu::Device& device)
    : DeviceFeatureSupport([&](quorbel::gpu::GPUFamily family) { return device.supportsFamily(family); },
                           [&](size_t count) { return device.supportsTextureSampleCount(count); }) {}

DeviceFeatureSupport::DeviceFeatureSupport(const FamilyProbe& supportsFamily,
                                           const SampleCountProbe& supportsTextureSampleCount) {
    nonUniformThreadgroupSize = supportsFamily(quorbel::gpu::GPUFamily::common3);
    // Counts are tried in ascending order, so the last yes wins: yes for 1, 2 and 4 leaves 4.
    for (int count = 1; count <= 11; ++count) {
        if (supportsTextureSampleCount(static_cast<size_t>(count))) {
            maxSampleCount = count;
        }
    }
}
