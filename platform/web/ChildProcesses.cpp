#include "platform/web/ChildProcesses.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace quorbel::web {

namespace {

struct ProcessStatus {
    pid_t parent = 0;
    char state = 0;
    std::string name;
};

bool readStatus(pid_t pid, ProcessStatus& status) {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so it ends at the last ')'.
    const auto open = stat.find('(');
    const auto close = stat.rfind(") ");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    status.name = stat.substr(open + 1, close - open - 1);
    return std::sscanf(stat.c_str() + close + 2, "%c %d", &status.state, &status.parent) == 2;
}

// The kernel keeps only the first 15 bytes of a process's name.
bool nameMatches(const std::string& processName, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return processName == name.substr(0, 15); });
}

bool isRunningChild(pid_t pid, std::initializer_list<std::string_view> names) {
    ProcessStatus status;
    return readStatus(pid, status) && status.parent == getpid() && status.state != 'Z' &&
           status.state != 'X' && nameMatches(status.name, names);
}

// Waits until none of `pids` runs or `grace` has passed; the ones still running.
std::vector<pid_t> waitForEnd(std::vector<pid_t> pids, std::initializer_list<std::string_view> names,
                              std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        std::erase_if(pids, [&](pid_t pid) { return !isRunningChild(pid, names); });
        if (pids.empty() || std::chrono::steady_clock::now() >= deadline)
            return pids;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void signalEach(const std::vector<pid_t>& pids, std::initializer_list<std::string_view> names, int signal) {
    for (pid_t pid : pids)
        // Checked again right before: a pid is only ever signalled while it is still our running child.
        if (isRunningChild(pid, names))
            kill(pid, signal);
}

} // namespace

std::vector<pid_t> runningChildProcesses(std::initializer_list<std::string_view> names) {
    // Each of our threads lists the children it started; only those are looked at, not every process.
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        pid_t pid = 0;
        while (children >> pid)
            if (isRunningChild(pid, names) && std::find(found.begin(), found.end(), pid) == found.end())
                found.push_back(pid);
    }
    return found;
}

bool endChildProcesses(std::initializer_list<std::string_view> names, std::chrono::milliseconds grace) {
    auto running = runningChildProcesses(names);
    if (running.empty())
        return true;
    signalEach(running, names, SIGTERM);
    running = waitForEnd(std::move(running), names, grace);
    if (running.empty())
        return true;
    signalEach(running, names, SIGKILL);
    return waitForEnd(std::move(running), names, grace).empty();
}

} // namespace quorbel::web
