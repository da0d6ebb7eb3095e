#pragma once

#include <functional>

namespace quorbel::gpu {

// Whether this machine's GPU can run the app's rendering: the system default device exists, supports the
// common2 family and renders four-sample attachments (the brushes and the canvas use them).
class CapabilityProbe {
public:
    static bool meetsAppRequirements();
    // Replaces the answer (tests of the "not supported" path); nullptr restores the real probe.
    static void setOverrideForTesting(std::function<bool()> probe);
};

} // namespace quorbel::gpu
