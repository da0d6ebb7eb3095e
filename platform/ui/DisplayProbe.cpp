#include "platform/ui/DisplayProbe.h"
#include "platform/ui/DisplayNames.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorbel::ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRoomPause = std::chrono::milliseconds(20);

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Waits for `events` on `descriptor` until the deadline; false when they did not come.
bool awaitEvents(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd waiting{descriptor, events, 0};
        const int ready = ::poll(&waiting, 1, millisecondsUntil(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR || Clock::now() >= deadline)
            return false;
    }
}

} // namespace

int connectLocalSocket(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path + offset, path.c_str(), path.size());
    // An abstract name is its bytes after the leading zero; a path ends with one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        return descriptor;
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
}

namespace {

struct Connection {
    int descriptor = -1;
    DisplayProbe::Outcome failure = DisplayProbe::Outcome::notListening;
};

// A connection to the display's local socket: its abstract name, then its file, as Xlib tries them. A server
// whose backlog is full is asked again until the deadline.
Connection connectLocally(const XDisplayName& display, Clock::time_point deadline) {
    const std::string path = display.socketPath();
    for (;;) {
        bool busy = false;
        for (const bool abstract : {true, false}) {
            if (const int descriptor = connectLocalSocket(path, abstract); descriptor >= 0)
                return {descriptor};
            busy = busy || errno == EAGAIN;
        }
        if (!busy)
            return {};
        if (Clock::now() >= deadline)
            return {-1, DisplayProbe::Outcome::silent};
        ::poll(nullptr, 0, static_cast<int>(kRoomPause.count()));
    }
}

// One address a name was found at.
struct Address {
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// Lookups abandoned at their deadline keep a thread each until the system's lookup returns, which with a name
// server that never answers is never: no more than kMostLookups run at once, and a probe that finds them all
// running waits for one to end until its deadline. Shared with the lookups' threads, which may outlive
// main().
constexpr int kMostLookups = 4;

struct LookupSlots {
    std::mutex lock;
    std::condition_variable freed;
    int running = 0;
};

std::shared_ptr<LookupSlots> lookupSlots() {
    static const auto slots = std::make_shared<LookupSlots>();
    return slots;
}

// A lookup of a name, shared by whoever waits for it and the thread that makes it.
struct Lookup {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::vector<Address> found;
};

void lookUp(const std::shared_ptr<Lookup>& lookup, const std::shared_ptr<LookupSlots>& slots,
            const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::vector<Address> found;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) == 0) {
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if (entry->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            Address address{entry->ai_family, entry->ai_socktype, entry->ai_protocol, {}, entry->ai_addrlen};
            std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
            found.push_back(address);
        }
        ::freeaddrinfo(list);
    }
    {
        const std::lock_guard locked(lookup->lock);
        lookup->found = std::move(found);
        lookup->done = true;
        lookup->finished.notify_all();
    }
    const std::lock_guard held(slots->lock);
    --slots->running;
    slots->freed.notify_all();
}

// The addresses of `host` for `port`; none when it cannot be found, or when the lookup, which has no limit
// of its own (a name server that never answers), has not ended by the deadline: it is then left to end by
// itself on its thread. None either when no lookup could begin by then.
std::optional<std::vector<Address>> addressesOf(const std::string& host, const std::string& port,
                                                Clock::time_point deadline) {
    const auto slots = lookupSlots();
    {
        std::unique_lock held(slots->lock);
        if (!slots->freed.wait_until(held, deadline, [&slots] { return slots->running < kMostLookups; }))
            return std::nullopt;
        ++slots->running;
    }
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread(&lookUp, lookup, slots, host, port).detach();
    } catch (const std::system_error&) {
        const std::lock_guard held(slots->lock);
        --slots->running;
        return std::vector<Address>{}; // no thread to look it up on: as a name not found
    }
    std::unique_lock locked(lookup->lock);
    if (!lookup->finished.wait_until(locked, deadline, [&lookup] { return lookup->done; }))
        return std::nullopt;
    return std::move(lookup->found);
}

// A TCP connection to the display on its host.
Connection connectOverNetwork(const XDisplayName& display, Clock::time_point deadline) {
    const auto addresses = addressesOf(display.host, std::to_string(display.port()), deadline);
    if (!addresses)
        return {-1, DisplayProbe::Outcome::silent};
    Connection result;
    for (const Address& address : *addresses) {
        const int descriptor =
            ::socket(address.family, address.type | SOCK_CLOEXEC | SOCK_NONBLOCK, address.protocol);
        if (descriptor < 0)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
            if (errno != EINPROGRESS) {
                ::close(descriptor);
                continue;
            }
            if (!awaitEvents(descriptor, POLLOUT, deadline)) {
                ::close(descriptor);
                result.failure = DisplayProbe::Outcome::silent;
                break;
            }
            if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                ::close(descriptor);
                continue;
            }
        }
        result.descriptor = descriptor;
        break;
    }
    return result;
}

// Sends the connection set-up (this machine's byte order, protocol 11.0, no authorisation: any reply
// will do, a refusal too) and waits for the first byte of the server's reply.
DisplayProbe::Outcome exchangeSetUp(int descriptor, Clock::time_point deadline) {
    const std::uint16_t one = 1;
    std::array<unsigned char, 12> setUp{};
    setUp[0] = *reinterpret_cast<const unsigned char*>(&one) == 1 ? 'l' : 'B';
    const std::uint16_t major = 11;
    std::memcpy(&setUp[2], &major, sizeof major);
    std::size_t sent = 0;
    while (sent < setUp.size()) {
        const ssize_t wrote = ::send(descriptor, setUp.data() + sent, setUp.size() - sent, MSG_NOSIGNAL);
        if (wrote > 0)
            sent += static_cast<std::size_t>(wrote);
        else if (errno == EPIPE || errno == ECONNRESET)
            return DisplayProbe::Outcome::answered; // it closed the connection: turned away
        else if (errno != EINTR && !(errno == EAGAIN && awaitEvents(descriptor, POLLOUT, deadline)))
            return DisplayProbe::Outcome::silent;
    }
    while (awaitEvents(descriptor, POLLIN, deadline)) {
        unsigned char first = 0;
        if (::recv(descriptor, &first, 1, MSG_PEEK) >= 0 || (errno != EINTR && errno != EAGAIN))
            return DisplayProbe::Outcome::answered;
    }
    return DisplayProbe::Outcome::silent;
}

} // namespace

DisplayProbe DisplayProbe::x11(const std::string& display, std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    const auto name = XDisplayName::parse(display);
    if (!name)
        return {Outcome::notListening, -1};
    const Connection connection =
        name->local() ? connectLocally(*name, until) : connectOverNetwork(*name, until);
    if (connection.descriptor < 0)
        return {connection.failure, -1};
    const Outcome outcome = exchangeSetUp(connection.descriptor, until);
    return {outcome, connection.descriptor};
}

DisplayProbe::~DisplayProbe() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

DisplayProbe::DisplayProbe(DisplayProbe&& other) noexcept
    : outcome_(other.outcome_), descriptor_(std::exchange(other.descriptor_, -1)) {}

DisplayProbe& DisplayProbe::operator=(DisplayProbe&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        outcome_ = other.outcome_;
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

} // namespace quorbel::ui
