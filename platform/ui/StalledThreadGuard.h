#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorbel::ui {

// Where a connected socket leads: the address its far end listens at.
struct SocketAddress {
    // A Unix socket's path, or its abstract name after a '@'; empty for a network socket and for one with no
    // name (a socket pair).
    std::string local;
    // A TCP socket's port (IPv4 or IPv6); -1 for a Unix socket.
    int port = -1;
    bool operator==(const SocketAddress&) const = default;
};

// The sockets the thread `thread` of this process sleeps on with no limit of its own, as the addresses of
// their far ends: a poll of sockets only with no timeout, a blocking receive from one, or a connect to one
// (the address it connects to). None while it runs or waits for the processor, when it waits for anything
// else (a lock, a pipe, a timer, a poll that has a timeout), and when that cannot be read.
[[nodiscard]] std::optional<std::vector<SocketAddress>> socketsAwaitedBy(pid_t thread);

// Watches the thread that makes it while that thread runs code with no limit of its own on a wait (SDL's
// connection to an X server, which Xlib waits for without end, and SDL's to the session bus, which D-Bus
// waits for without end until the bus has answered once). `judge` names what a wait on sockets leading to
// those addresses waits for ("the display :0"), or none when such a wait is not to be guarded. When the
// thread has been asleep for `limit` in a wait judge named, without running at all, `onStall` runs once
// with that name on the guard's own thread (to end the process; the guard looks no further). A loaded machine
// delays the thread, yet it runs now and then or waits for the processor, and a read from a slow disk waits
// uninterruptibly: neither counts as a stall, nor does a wait for anything but sockets.
class StalledThreadGuard {
public:
    using Judge = std::function<std::optional<std::string>(const std::vector<SocketAddress>& peers)>;
    StalledThreadGuard(std::chrono::milliseconds limit, Judge judge,
                       std::function<void(const std::string& awaited)> onStall);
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
