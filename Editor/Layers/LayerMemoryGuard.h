#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

// Set by "Ignore" in the memory warning of the duplicate and add-layer paths: later layers are added
// without a warning. The editor screen clears it each time its view loads.
inline bool ignoreLayerMemoryWarning = false;

// The memory guard's figures: the safe figure in MiB (stored × 0.85, or 1700 without a stored figure), the
// process's footprint in whole MiB (0 when it cannot be read), and whether one more layer may be added
// (at least 140 MiB left, or the warning silenced).
struct LayerMemoryCheck {
    float safe = 0;
    float used = 0;
    bool passes = false;

    static LayerMemoryCheck evaluate(float stored, std::optional<std::uint64_t> usedBytes,
                                     bool ignoreWarning);
};

class LayerMemoryGuard {
public:
    // The process's physical footprint in bytes, or nothing. Replaceable (tests); the default reads the
    // resident size from /proc/self/status.
    static std::function<std::optional<std::uint64_t>()> usedMemory;

    // Reads "memoryWarningUsedMemory" and the footprint, prints the two diagnostic lines and runs `proceed`
    // when the check passes. Otherwise presents the "Memory warning" alert from `presenter`: "Ignore" runs
    // `proceed` and then silences later warnings; "Cancel" does nothing, so the guard stays armed.
    static void run(const std::shared_ptr<quorbel::ui::ViewController>& presenter,
                    std::function<void()> proceed);
};

// A single-precision number as the platform prints it: the shortest text that reads back as the same
// number, ".0" added to whole numbers ("1700.0", "850.0").
std::string floatDescription(float value);
