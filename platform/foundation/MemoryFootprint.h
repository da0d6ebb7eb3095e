#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorbel::foundation {

// The process's physical memory footprint in bytes: the resident set ("VmRSS") of /proc/self/status, the
// Linux counterpart of the phone platform's phys_footprint. None when it cannot be read.
std::optional<std::uint64_t> physicalMemoryFootprint();

// The "VmRSS" line of a /proc/<pid>/status text, in bytes; none when absent or malformed.
std::optional<std::uint64_t> parseResidentSetBytes(std::string_view procStatus);

} // namespace quorbel::foundation
