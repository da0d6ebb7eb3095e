/*
 * Answers the capability check from a test-installed function when one is set, and otherwise by
 * querying the system default device.
 */
#include "platform/gpu/CapabilityProbe.h"

#include "platform/gpu/Device.h"

namespace quorbel::gpu {

namespace {
// A function-local static shared by both methods; while it holds an empty function, the real
// device query runs.
std::function<bool()>& probeOverride() {
    static std::function<bool()> probe;
    return probe;
}
} // namespace

bool CapabilityProbe::meetsAppRequirements() {
    if (probeOverride())
        return probeOverride()();
    auto device = Device::systemDefault();
    return device && device->supportsFamily(GPUFamily::common2) && device->supportsTextureSampleCount(4);
}

void CapabilityProbe::setOverrideForTesting(std::function<bool()> probe) {
    probeOverride() = std::move(probe);
}

} // namespace quorbel::gpu
