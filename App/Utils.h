#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Small process-wide helpers.
class Utils {
public:
    // The process's physical memory footprint in bytes: resident anonymous and shared memory plus swapped
    // pages (RssAnon + RssShmem + VmSwap of /proc/self/status), which like the phone's footprint leaves out
    // clean file pages. Nothing when the status text is missing or lacks one of the three fields.
    static std::optional<std::uint64_t> usedMemory();

    using StatusReader = std::function<std::optional<std::string>()>;
    static std::optional<std::uint64_t> usedMemory(const StatusReader& readStatus);
};
