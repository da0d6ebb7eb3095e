#pragma once

// The processes a start leaves behind.
#include <sys/types.h>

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

// The process has ended; one that nobody reaps (its parent ended too) counts as ended.
inline bool hasEnded(pid_t pid) {
    const auto status = quorbel::foundation::processStatus(pid);
    return !status || status->hasEnded();
}

} // namespace apptest
