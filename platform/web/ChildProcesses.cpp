#include "platform/web/ChildProcesses.h"

#include "platform/foundation/ProcessStatus.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace quorbel::web {

namespace {

// The kernel keeps only the first 15 bytes of a process's name.
bool nameMatches(const std::string& processName, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return processName == name.substr(0, 15); });
}

bool isRunningChild(pid_t pid, std::initializer_list<std::string_view> names) {
    const auto status = foundation::processStatus(pid);
    return status && status->parent == getpid() && !status->hasEnded() && nameMatches(status->name, names);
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
    // Only the children our threads started are looked at, not every process.
    auto found = foundation::childProcesses(getpid());
    std::erase_if(found, [&](pid_t pid) { return !isRunningChild(pid, names); });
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
