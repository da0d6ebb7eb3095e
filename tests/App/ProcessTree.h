#pragma once

// The processes a start leaves behind, and what they do with a signal.
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/ProcessStatus.h"

namespace apptest {

// The processes below `pid`: its children, theirs, and so on.
inline std::vector<pid_t> descendantsOf(pid_t pid) {
    std::vector<pid_t> found;
    for (const pid_t child : quorbel::foundation::childProcesses(pid)) {
        found.push_back(child);
        const auto below = descendantsOf(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// What `pid` does with `signal`, as the system shows it: it ignores it, or a handler of its own takes it.
inline bool signalIn(pid_t pid, const std::string& mask, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(mask + ":", 0) == 0)
            return (std::stoull(line.substr(mask.size() + 1), nullptr, 16) >> (signal - 1)) & 1U;
    return false;
}
inline bool ignores(pid_t pid, int signal) {
    return signalIn(pid, "SigIgn", signal);
}
inline bool handles(pid_t pid, int signal) {
    return signalIn(pid, "SigCgt", signal);
}

// The process has ended; one that nobody reaps (its parent ended too) counts as ended.
inline bool hasEnded(pid_t pid) {
    const auto status = quorbel::foundation::processStatus(pid);
    return !status || status->hasEnded();
}

} // namespace apptest
