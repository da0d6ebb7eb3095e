#include "platform/ui/StalledThreadGuard.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace quorbel::ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLookEvery = std::chrono::milliseconds(50);

// The thread's state as the system's scheduler sees it ('S': asleep until something wakes it), or 0 when it
// cannot be read.
char stateOf(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    // The name in parentheses may itself hold spaces and parentheses: the state follows the last ')'.
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : 0;
}

long long nanosecondsRun(clockid_t clock) {
    timespec spent{};
    return ::clock_gettime(clock, &spent) == 0 ? spent.tv_sec * 1'000'000'000LL + spent.tv_nsec : -1;
}

} // namespace

StalledThreadGuard::StalledThreadGuard(std::chrono::milliseconds limit, std::function<void()> onStall) {
    clockid_t clock{};
    if (::pthread_getcpuclockid(::pthread_self(), &clock) != 0)
        return; // no way to tell a stall: nothing is guarded
    watcher_ = std::thread([this, limit, onStall = std::move(onStall), thread = ::gettid(), clock] {
        auto active = Clock::now();
        long long run = nanosecondsRun(clock);
        std::unique_lock locked(lock_);
        while (!stopped_.wait_for(locked, kLookEvery, [this] { return stop_; })) {
            const long long now = nanosecondsRun(clock);
            if (now != run || stateOf(thread) != 'S') {
                run = now;
                active = Clock::now();
            } else if (Clock::now() - active >= limit) {
                onStall();
            }
        }
    });
}

StalledThreadGuard::~StalledThreadGuard() {
    {
        const std::lock_guard locked(lock_);
        stop_ = true;
    }
    stopped_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
}

} // namespace quorbel::ui
