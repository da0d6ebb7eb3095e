#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace quorbel::web {

// The engine starts its helper processes as children of this process and gives no handle on them, so they
// are found by name among our children. A child that has ended counts as gone even before it is reaped
// (reaping belongs to whoever started it).

// Our children named one of `names` that are still running.
std::vector<pid_t> runningChildProcesses(std::initializer_list<std::string_view> names);

// Asks each running child named one of `names` to end (SIGTERM) and waits up to `grace` for them; whatever
// still runs then is killed (SIGKILL) and waited for up to `grace` again. True when none runs at the end.
[[nodiscard]] bool endChildProcesses(std::initializer_list<std::string_view> names,
                                     std::chrono::milliseconds grace);

} // namespace quorbel::web
