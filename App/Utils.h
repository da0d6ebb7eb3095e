#pragma once

#include <cstdint>
#include <optional>

// Small process-wide helpers.
class Utils {
public:
    // The process's physical memory footprint in bytes (the platform's footprint probe); nothing when the
    // platform cannot tell.
    static std::optional<std::uint64_t> usedMemory();
};
