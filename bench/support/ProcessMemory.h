#pragma once

// Memory readings of this process for the benchmarks, from /proc/self (Linux).

#include <cstdlib>
#include <fstream>
#include <string>

namespace quorbel::bench {

// A kilobyte field of /proc/self/status ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix(field);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Lets the next reading of the peak ("VmHWM:") start from what the process holds now.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace quorbel::bench
