#pragma once

// Local sockets a test listens on in place of a display server: at a path or at a name in the abstract
// namespace, and a display number of its own for an X display served by them.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorbel::testing {

// A Unix stream socket listening for the life of the object. It takes no connection unless asked, so a test
// can tell whether anyone connected, fill its backlog as a wedged server's fills, turn every caller away, or
// let every caller in and then say nothing more.
class LocalListener {
public:
    enum class Namespace { path, abstract };

    LocalListener(std::string name, Namespace where, int backlog = 16)
        : name_(std::move(name)), where_(where) {
        sockaddr_un address{};
        socklen_t length = 0;
        if (!fill(address, length))
            return;
        descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (descriptor_ < 0)
            return;
        if (where_ == Namespace::path)
            ::unlink(name_.c_str());
        if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            ::listen(descriptor_, backlog) != 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    ~LocalListener() { close(); }
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    bool listening() const { return descriptor_ >= 0; }

    // Stops listening; a caller still waiting for room is turned away.
    void close() {
        stop_ = true;
        if (refuser_.joinable())
            refuser_.join();
        for (const int filler : fillers_)
            ::close(filler);
        fillers_.clear();
        for (const int connection : admitted_)
            ::close(connection);
        admitted_.clear();
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            if (where_ == Namespace::path)
                ::unlink(name_.c_str());
        }
        descriptor_ = -1;
    }

    // Takes the connections made so far (a caller that has gone since counts too); how many there were.
    int takeConnections() {
        int taken = 0;
        for (int connection; (connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(connection);
            ++taken;
        }
        return taken;
    }

    // Connects without waiting until the backlog has no room left: a caller that waits for room waits
    // until this goes. False when it never filled.
    bool fillBacklog() {
        sockaddr_un address{};
        socklen_t length = 0;
        if (!fill(address, length))
            return false;
        for (int i = 0; i < 4096; ++i) {
            const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (filler < 0)
                return false;
            if (::connect(filler, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
                const bool full = errno == EAGAIN;
                ::close(filler);
                return full;
            }
            fillers_.push_back(filler);
        }
        return false;
    }

    // A caller's connection, made as a client library makes it: waiting for room in the backlog, and its
    // reads and writes waiting too. -1 when it could not be made (turned away as this closed meanwhile).
    int connectWaiting() const {
        sockaddr_un address{};
        socklen_t length = 0;
        if (!fill(address, length))
            return -1;
        const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (caller >= 0 && ::connect(caller, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            ::close(caller);
            return -1;
        }
        return caller;
    }

    // From now on every caller is let in and its connection closed at once, as by a server that turns
    // everyone away.
    void refuseEveryone() {
        refuser_ = std::thread([this] {
            while (!stop_) {
                pollfd waiting{descriptor_, POLLIN, 0};
                if (::poll(&waiting, 1, 50) > 0)
                    takeConnections();
            }
        });
    }

    // From now on every caller is let in and kept connected until this goes; the first `replies` of them are
    // sent `reply` once they have sent the 12 bytes of an X connection set-up, the others are never read
    // or written to. How many were let in so far.
    void admitEveryone(std::string reply = {}, int replies = 1 << 30) {
        serveEveryone([reply, replies](int connection, int place) {
            if (!reply.empty() && place < replies && receivedSetUp(connection))
                (void)!::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            return true;
        });
    }
    // From now on every caller is let in and handed to `serve` with its place in line (0 for the first),
    // one at a time: kept connected until this goes when it returns true, else closed.
    void serveEveryone(std::function<bool(int connection, int place)> serve) {
        refuser_ = std::thread([this, serve = std::move(serve)] {
            for (int place = 0; !stop_;) {
                pollfd waiting{descriptor_, POLLIN, 0};
                if (::poll(&waiting, 1, 50) <= 0)
                    continue;
                for (int connection;
                     (connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++place) {
                    if (!serve(connection, place)) {
                        ::close(connection);
                        continue;
                    }
                    const std::lock_guard lock(admittedLock_);
                    admitted_.push_back(connection);
                }
            }
        });
    }
    int admitted() {
        const std::lock_guard lock(admittedLock_);
        return static_cast<int>(admitted_.size());
    }

    // The caller's X connection set-up, as much of it as a caller without authorisation sends, read within
    // 10 s.
    static bool receivedSetUp(int connection) {
        char setUp[12];
        std::size_t got = 0;
        while (got < sizeof setUp) {
            pollfd reading{connection, POLLIN, 0};
            if (::poll(&reading, 1, 10'000) <= 0)
                return false;
            const ssize_t part = ::recv(connection, setUp + got, sizeof setUp - got, MSG_DONTWAIT);
            if (part <= 0)
                return false;
            got += static_cast<std::size_t>(part);
        }
        return true;
    }

private:
    bool fill(sockaddr_un& address, socklen_t& length) const {
        const std::size_t offset = where_ == Namespace::abstract ? 1 : 0;
        if (name_.size() + offset >= sizeof(address.sun_path))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + offset, name_.data(), name_.size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name_.size() +
                                        (where_ == Namespace::path ? 1 : 0));
        return true;
    }

    std::string name_;
    Namespace where_;
    int descriptor_ = -1;
    std::vector<int> fillers_;
    std::mutex admittedLock_;
    std::vector<int> admitted_;
    std::thread refuser_;
    std::atomic<bool> stop_{false};
};

// What an X server that turns a caller away replies to its connection set-up (little-endian, as the
// callers here ask): refused, protocol 11.0, `reason` padded to 4 bytes.
inline std::string xSetUpRefusal(const std::string& reason) {
    const std::size_t padded = (reason.size() + 3) / 4 * 4;
    std::string reply(8 + padded, '\0');
    reply[1] = static_cast<char>(reason.size());
    reply[2] = 11;
    reply[6] = static_cast<char>(padded / 4);
    reply.replace(8, reason.size(), reason);
    return reply;
}

// An X display number that no server uses and none will take while this lives: its lock file names this
// process, as a running server's does. Its sockets are for the test to serve (socketName()).
class ReservedXDisplay {
public:
    ReservedXDisplay() {
        for (int number = 5000; number < 6000 && number_ < 0; ++number) {
            const std::string lock = lockPath(number);
            const int descriptor = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (descriptor < 0)
                continue;
            char pid[16];
            const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
            const bool written = ::write(descriptor, pid, static_cast<std::size_t>(size)) == size;
            ::close(descriptor);
            struct stat existing {};
            if (written && ::stat(socketName(number).c_str(), &existing) != 0)
                number_ = number;
            else
                ::unlink(lock.c_str());
        }
        // Where the X socket files live; sticky and open to all, as the server makes it.
        if (::mkdir("/tmp/.X11-unix", 01777) == 0)
            ::chmod("/tmp/.X11-unix", 01777);
    }
    ~ReservedXDisplay() {
        if (number_ >= 0)
            ::unlink(lockPath(number_).c_str());
    }
    ReservedXDisplay(const ReservedXDisplay&) = delete;
    ReservedXDisplay& operator=(const ReservedXDisplay&) = delete;

    bool reserved() const { return number_ >= 0; }
    // ":<number>", as DISPLAY names it.
    std::string name() const { return ":" + std::to_string(number_); }
    // "/tmp/.X11-unix/X<number>": the file socket's path, and the abstract socket's name.
    std::string socketName() const { return socketName(number_); }

private:
    static std::string lockPath(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }
    static std::string socketName(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

    int number_ = -1;
};

} // namespace quorbel::testing
