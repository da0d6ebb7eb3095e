/*
 * Reads process facts from Linux /proc. processStatus parses a pid's one-line stat file into its
 * name, state and parent, and childProcesses gathers the pids listed in the children file of each
 * of the process's threads.
 */
#include "platform/foundation/ProcessStatus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quorbel::foundation {

std::optional<ProcessStatus> processStatus(pid_t pid) {
    std::string stat;
    // When the process is gone, stat stays empty, so the '(' search below fails and none is
    // returned.
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so it ends at the last ')'.
    const auto open = stat.find('(');
    const auto close = stat.rfind(") ");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    ProcessStatus status;
    status.name = stat.substr(open + 1, close - open - 1);
    // After ") " come the state letter and the parent pid. For example, "1234 (my prog) S 1 ..."
    // gives name "my prog", state 'S' and parent 1.
    if (std::sscanf(stat.c_str() + close + 2, "%c %d", &status.state, &status.parent) != 2)
        return std::nullopt;
    return status;
}

std::vector<pid_t> childProcesses(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    // With the error_code overload, a missing task folder yields an empty walk instead of
    // throwing.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        // A pid already found is skipped, so each child appears once, in first-seen order.
        for (pid_t child = 0; children >> child;)
            if (std::find(found.begin(), found.end(), child) == found.end())
                found.push_back(child);
    }
    return found;
}

} // namespace quorbel::foundation
