#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/StalledThreadGuard.h"
#include "tests/support/LocalListener.h"

namespace {

using quorbel::testing::LocalListener;
using quorbel::ui::SocketAddress;
using quorbel::ui::StalledThreadGuard;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::milliseconds(1000);

// A server that lets callers in and never answers, a caller connected to it, a server whose backlog is full,
// its next caller waiting for room, and a pipe.
struct Servers {
    std::string name = "quorbel-guard-" + std::to_string(::getpid());
    LocalListener silent{name, LocalListener::Namespace::abstract};
    LocalListener full{name + "-full", LocalListener::Namespace::abstract, 1};
    int caller = -1;
    bool backlogFull = false;
    int pipeEnds[2] = {-1, -1};

    Servers() {
        silent.admitEveryone();
        caller = silent.connectWaiting();
        backlogFull = full.fillBacklog();
        if (::pipe(pipeEnds) != 0)
            pipeEnds[0] = pipeEnds[1] = -1;
    }
    ~Servers() {
        for (const int descriptor : {caller, pipeEnds[0], pipeEnds[1]})
            if (descriptor >= 0)
                ::close(descriptor);
    }
    bool ready() const { return silent.listening() && caller >= 0 && backlogFull && pipeEnds[0] >= 0; }
    // Names a wait on the silent server's and the full one's connections only, as the app names the display.
    std::optional<std::string> judge(const std::vector<SocketAddress>& peers) const {
        const bool theirs =
            !peers.empty() && std::all_of(peers.begin(), peers.end(), [this](const auto& peer) {
                return peer.local == "@" + name || peer.local == "@" + name + "-full";
            });
        return theirs ? std::optional<std::string>("the server") : std::nullopt;
    }
};

// What the guard said, from its own thread.
struct Report {
    std::mutex lock;
    std::condition_variable said;
    std::optional<std::string> awaited;
    Clock::time_point at;
};

// A thread asleep on a socket with no limit of its own is a stall once it has not run for the limit, and
// only then; a wait with a limit of its own, or on a pipe too, is none.
TEST(StalledThreadGuard, NamesAThreadWaitingWithoutLimitOnlyOnASocketItsJudgeNames) {
    const struct {
        const char* name;
        std::function<void(Servers&)> wait;
        std::function<void(Servers&)> release;
        bool stalled;
    } cases[] = {
        {"a poll with no timeout on a connection never answered",
         [](Servers& s) {
             pollfd waiting{s.caller, POLLIN, 0};
             ::poll(&waiting, 1, -1);
         },
         [](Servers& s) { ::shutdown(s.caller, SHUT_RDWR); }, true},
        {"a blocking receive on it",
         [](Servers& s) {
             char byte = 0;
             (void)!::recv(s.caller, &byte, 1, 0);
         },
         [](Servers& s) { ::shutdown(s.caller, SHUT_RDWR); }, true},
        {"a connect waiting for room in a full backlog",
         [](Servers& s) {
             const int waiting = s.full.connectWaiting();
             if (waiting >= 0)
                 ::close(waiting);
         },
         [](Servers& s) { s.full.close(); }, true},
        {"a poll with a timeout of its own",
         [](Servers& s) {
             pollfd waiting{s.caller, POLLIN, 0};
             ::poll(&waiting, 1, 600'000);
         },
         [](Servers& s) { ::shutdown(s.caller, SHUT_RDWR); }, false},
        {"a poll on the connection and a pipe",
         [](Servers& s) {
             pollfd waiting[] = {{s.caller, POLLIN, 0}, {s.pipeEnds[0], POLLIN, 0}};
             ::poll(waiting, 2, -1);
         },
         [](Servers& s) { ::shutdown(s.caller, SHUT_RDWR); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Servers servers;
        ASSERT_TRUE(servers.ready());
        Report report;
        const auto began = Clock::now();
        std::thread watched([&] {
            StalledThreadGuard guard(
                kLimit, [&servers](const auto& peers) { return servers.judge(peers); },
                [&report](const std::string& awaited) {
                    const std::lock_guard locked(report.lock);
                    report.awaited = awaited;
                    report.at = Clock::now();
                    report.said.notify_all();
                });
            c.wait(servers);
        });
        {
            std::unique_lock locked(report.lock);
            // A stall is said within a few looks of the limit; a wait that is none is watched thrice as long.
            report.said.wait_for(locked, c.stalled ? kLimit + std::chrono::seconds(10) : 3 * kLimit,
                                 [&report] { return report.awaited.has_value(); });
        }
        c.release(servers);
        watched.join();
        if (!c.stalled) {
            EXPECT_FALSE(report.awaited) << "a wait that ends by itself, or not only on sockets, was a stall";
            continue;
        }
        EXPECT_TRUE(report.awaited) << "the stall was not said";
        if (report.awaited) {
            EXPECT_EQ(*report.awaited, "the server");
            EXPECT_GE(report.at - began, kLimit) << "said before the thread had waited the limit";
        }
    }
}

} // namespace
