#include "platform/ui/StalledThreadGuard.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace quorbel::ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLookEvery = std::chrono::milliseconds(50);
// More than a wait on one connection ever polls: a wider poll is an event loop, not a wait for an answer.
constexpr unsigned long kMostPolled = 64;

// A small file of /proc/self, read whole; empty when it cannot be read.
std::string readProcFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    std::array<char, 512> buffer{};
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size() - 1);
    ::close(descriptor);
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

std::string taskFile(pid_t thread, const char* name) {
    return "/proc/self/task/" + std::to_string(thread) + "/" + name;
}

// The thread's state as the system's scheduler sees it ('S': asleep until something wakes it), or 0 when it
// cannot be read.
char stateOf(pid_t thread) {
    const std::string line = readProcFile(taskFile(thread, "stat"));
    // The name in parentheses may itself hold spaces and parentheses: the state follows the last ')'.
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : 0;
}

long long nanosecondsRun(clockid_t clock) {
    timespec spent{};
    return ::clock_gettime(clock, &spent) == 0 ? spent.tv_sec * 1'000'000'000LL + spent.tv_nsec : -1;
}

// The system call a thread sleeps in, with its arguments, as the system shows it to the thread's own process.
struct SystemCall {
    long number = -1;
    std::array<unsigned long, 6> arguments{};
};

// None while the thread runs or sleeps outside a system call.
std::optional<SystemCall> systemCallOf(pid_t thread) {
    const std::string line = readProcFile(taskFile(thread, "syscall"));
    const char* at = line.c_str();
    char* end = nullptr;
    SystemCall call;
    call.number = std::strtol(at, &end, 10);
    if (end == at || call.number < 0)
        return std::nullopt; // "running", or not in a system call
    for (unsigned long& argument : call.arguments) {
        at = end;
        argument = std::strtoul(at, &end, 16);
        if (end == at)
            return std::nullopt;
    }
    return call;
}

// Memory of this process that another of its threads may be using: copied by the system, so a stack frame
// that is gone or changing meanwhile is only a failed or stale read.
bool readOwnMemory(void* into, unsigned long from, std::size_t size) {
    iovec local{into, size};
    iovec remote{reinterpret_cast<void*>(from), size};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

std::optional<SocketAddress> addressFrom(const sockaddr_storage& address, socklen_t length) {
    switch (address.ss_family) {
    case AF_UNIX: {
        const auto& named = reinterpret_cast<const sockaddr_un&>(address);
        const std::size_t offset = offsetof(sockaddr_un, sun_path);
        if (length <= offset)
            return SocketAddress{};
        const std::size_t size = std::min<std::size_t>(length - offset, sizeof named.sun_path);
        if (named.sun_path[0] == '\0')
            return SocketAddress{"@" + std::string(named.sun_path + 1, size - 1)};
        return SocketAddress{std::string(named.sun_path, ::strnlen(named.sun_path, size))};
    }
    case AF_INET:
        return SocketAddress{{}, ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port)};
    case AF_INET6:
        return SocketAddress{{}, ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)};
    default:
        return std::nullopt;
    }
}

// Where the connected socket `descriptor` leads; none for anything else (a pipe, a listening socket).
std::optional<SocketAddress> peerOf(int descriptor) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::nullopt;
    return addressFrom(address, length);
}

// The socket gives up a blocking receive or send by itself after a while.
bool limitsItsWaits(int descriptor, int option) {
    timeval limit{};
    socklen_t size = sizeof limit;
    return ::getsockopt(descriptor, SOL_SOCKET, option, &limit, &size) == 0 &&
           (limit.tv_sec != 0 || limit.tv_usec != 0);
}

// The far ends of the sockets a poll waits on; none when it polls anything else.
std::optional<std::vector<SocketAddress>> polledPeers(unsigned long array, unsigned long count) {
    if (count == 0 || count > kMostPolled)
        return std::nullopt;
    std::vector<pollfd> polled(count);
    if (!readOwnMemory(polled.data(), array, count * sizeof(pollfd)))
        return std::nullopt;
    std::vector<SocketAddress> peers;
    for (const pollfd& entry : polled) {
        if (entry.fd < 0)
            continue; // poll skips it
        auto peer = peerOf(entry.fd);
        if (!peer)
            return std::nullopt;
        peers.push_back(std::move(*peer));
    }
    if (peers.empty())
        return std::nullopt;
    return peers;
}

std::optional<std::vector<SocketAddress>> receivedFrom(int descriptor) {
    if (limitsItsWaits(descriptor, SO_RCVTIMEO))
        return std::nullopt;
    auto peer = peerOf(descriptor);
    if (!peer)
        return std::nullopt;
    return std::vector<SocketAddress>{std::move(*peer)};
}

// The address a connect is made to; it has no far end yet to ask.
std::optional<std::vector<SocketAddress>> connectingTo(int descriptor, unsigned long address,
                                                       unsigned long length) {
    sockaddr_storage target{};
    if (limitsItsWaits(descriptor, SO_SNDTIMEO) || length == 0 || length > sizeof target ||
        !readOwnMemory(&target, address, length))
        return std::nullopt;
    auto peer = addressFrom(target, static_cast<socklen_t>(length));
    if (!peer)
        return std::nullopt;
    return std::vector<SocketAddress>{std::move(*peer)};
}

} // namespace

std::optional<std::vector<SocketAddress>> socketsAwaitedBy(pid_t thread) {
    const auto call = systemCallOf(thread);
    if (!call)
        return std::nullopt;
    const auto& argument = call->arguments;
    const int descriptor = static_cast<int>(argument[0]);
    switch (call->number) {
#ifdef SYS_poll
    case SYS_poll:
        if (static_cast<int>(argument[2]) >= 0)
            return std::nullopt; // it ends by itself
        return polledPeers(argument[0], argument[1]);
#endif
    case SYS_ppoll:
        if (argument[2] != 0)
            return std::nullopt; // it ends by itself
        return polledPeers(argument[0], argument[1]);
    case SYS_read:
    case SYS_recvfrom:
    case SYS_recvmsg:
        return receivedFrom(descriptor);
    case SYS_connect:
        return connectingTo(descriptor, argument[1], argument[2]);
    default:
        return std::nullopt;
    }
}

StalledThreadGuard::StalledThreadGuard(std::chrono::milliseconds limit, Judge judge,
                                       std::function<void(const std::string& awaited)> onStall) {
    clockid_t clock{};
    if (::pthread_getcpuclockid(::pthread_self(), &clock) != 0)
        return; // no way to tell a stall: nothing is guarded
    watcher_ = std::thread(
        [this, limit, judge = std::move(judge), onStall = std::move(onStall), thread = ::gettid(), clock] {
            // What the thread has waited for since `since`, not having run meanwhile.
            std::optional<std::string> awaited;
            auto since = Clock::now();
            long long run = nanosecondsRun(clock);
            std::unique_lock locked(lock_);
            while (!stopped_.wait_for(locked, kLookEvery, [this] { return stop_; })) {
                const long long now = nanosecondsRun(clock);
                std::optional<std::string> waitingFor;
                if (now == run && stateOf(thread) == 'S')
                    if (const auto peers = socketsAwaitedBy(thread))
                        waitingFor = judge(*peers);
                if (now != run || !waitingFor || waitingFor != awaited) {
                    run = now;
                    awaited = std::move(waitingFor);
                    since = Clock::now();
                } else if (Clock::now() - since >= limit) {
                    onStall(*awaited);
                    return; // said once: the guard looks no further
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
