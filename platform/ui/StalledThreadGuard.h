#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorbel::ui {

// Watches the thread that makes it while that thread runs code with no limit of its own on a wait (SDL's
// connection to an X server, which Xlib waits for without end). When the thread has been asleep for `limit`
// without running at all, `onStall` runs on the guard's own thread; it must not return. A loaded machine
// delays the thread, yet it runs now and then or waits for the processor, and a read from a slow disk waits
// uninterruptibly: neither counts as a stall.
class StalledThreadGuard {
public:
    StalledThreadGuard(std::chrono::milliseconds limit, std::function<void()> onStall);
    ~StalledThreadGuard();
    StalledThreadGuard(const StalledThreadGuard&) = delete;
    StalledThreadGuard& operator=(const StalledThreadGuard&) = delete;

private:
    std::mutex lock_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread watcher_;
};

} // namespace quorbel::ui
