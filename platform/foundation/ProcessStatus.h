#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quorbel::foundation {

// What the system shows of a process in /proc.
struct ProcessStatus {
    pid_t parent = 0;
    // The kernel's one-letter state: R running, S sleeping, Z ended but not reaped, X dead, ...
    char state = 0;
    // The first 15 bytes of its program's name.
    std::string name;

    // Ended, whether or not its parent has reaped it yet.
    bool hasEnded() const { return state == 'Z' || state == 'X'; }
};

// None when no such process is left (or /proc cannot be read).
std::optional<ProcessStatus> processStatus(pid_t pid);

// The children each thread of `pid` has started, each once; empty when the process is gone.
std::vector<pid_t> childProcesses(pid_t pid);

} // namespace quorbel::foundation
