// The check a desktop start makes before anything is shown: is a display server there where DISPLAY or
// WAYLAND_DISPLAY points, and does an X server answer a new connection? Here the test itself listens there,
// in each of the places a server may, answering or not.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "platform/ui/DisplayProbe.h"
#include "platform/ui/SDLHost.h"
#include "tests/foundation/TemporaryHome.h"
#include "tests/support/LocalListener.h"

namespace quorbel::ui {
namespace {

using quorbel::testing::LocalListener;

// The check's answer, or a failure when it has not answered within a minute (it waits for the server).
std::optional<std::string> checkWithin(LocalListener& listener) {
    auto answer = std::async(std::launch::async, [] { return SDLHost::displayUnreachable(); });
    if (answer.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        ADD_FAILURE() << "the display check waited for the server";
        listener.close();
    }
    return answer.get();
}

class DisplayCheck : public ::testing::Test {
protected:
    void SetUp() override {
        environment.setVariable("XDG_RUNTIME_DIR", (environment.path() / "runtime").string());
        ASSERT_TRUE(x.reserved()) << "no free X display number";
    }

    foundation::testing::TemporaryHome environment;
    quorbel::testing::ReservedXDisplay x;
    const std::string waylandSocket = (environment.path() / "wayland-test").string();
};

TEST_F(DisplayCheck, ADisplayIsThereWhereverItsServerListensAndAnXServerAnswers) {
    enum class Server { listens, answersXSetUp, turnsEveryoneAway, closesAfterXSetUp, backlogFull };
    const struct {
        const char* name;
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::string socket;
        LocalListener::Namespace where;
        Server server;
    } cases[] = {
        {"a Wayland display named by its path", std::nullopt, waylandSocket, waylandSocket,
         LocalListener::Namespace::path, Server::listens},
        {"an X display served by its abstract socket only", x.name(), std::nullopt, x.socketName(),
         LocalListener::Namespace::abstract, Server::answersXSetUp},
        {"an X display served by its socket file only", x.name(), std::nullopt, x.socketName(),
         LocalListener::Namespace::path, Server::answersXSetUp},
        {"an X server that closes every connection", x.name(), std::nullopt, x.socketName(),
         LocalListener::Namespace::abstract, Server::turnsEveryoneAway},
        {"an X server that reads the set-up and then closes", x.name(), std::nullopt, x.socketName(),
         LocalListener::Namespace::path, Server::closesAfterXSetUp},
        {"a Wayland server with no room for another caller", std::nullopt, waylandSocket, waylandSocket,
         LocalListener::Namespace::path, Server::backlogFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment.setVariable("DISPLAY", c.display);
        environment.setVariable("WAYLAND_DISPLAY", c.wayland);
        const auto named = "cannot connect to the " +
                           (c.display ? "display " + *c.display : "Wayland display " + *c.wayland);
        EXPECT_EQ(SDLHost::displayUnreachable(), named) << "nothing listens there yet";
        LocalListener listener(c.socket, c.where, 0);
        ASSERT_TRUE(listener.listening());
        if (c.server == Server::answersXSetUp)
            listener.admitEveryone(quorbel::testing::xSetUpRefusal("No protocol specified"));
        if (c.server == Server::turnsEveryoneAway)
            listener.refuseEveryone();
        if (c.server == Server::closesAfterXSetUp)
            listener.serveEveryone([](int connection, int) {
                (void)LocalListener::receivedSetUp(connection);
                return false;
            });
        if (c.server == Server::backlogFull) {
            ASSERT_TRUE(listener.fillBacklog());
        }
        EXPECT_EQ(checkWithin(listener), std::nullopt);
    }
}

// SDL would wait for such a server without limit; the check waits a few seconds, and a Wayland display
// named beside it does not help, as SDL asks the X display first.
TEST_F(DisplayCheck, AnXServerThatTakesConnectionsAndNeverAnswersIsNamed) {
    LocalListener wayland(waylandSocket, LocalListener::Namespace::path);
    ASSERT_TRUE(wayland.listening());
    enum class Server { neverLetsIn, letsInAndSaysNothing, backlogFull };
    const struct {
        const char* name;
        LocalListener::Namespace where;
        Server server;
        std::optional<std::string> alsoWayland;
    } cases[] = {
        {"a server that never lets a caller in", LocalListener::Namespace::abstract, Server::neverLetsIn,
         std::nullopt},
        {"a server that lets callers in and never reads", LocalListener::Namespace::path,
         Server::letsInAndSaysNothing, std::nullopt},
        {"a server whose backlog stays full", LocalListener::Namespace::abstract, Server::backlogFull,
         std::nullopt},
        {"with a Wayland display named too", LocalListener::Namespace::abstract, Server::neverLetsIn,
         waylandSocket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment.setVariable("DISPLAY", x.name());
        environment.setVariable("WAYLAND_DISPLAY", c.alsoWayland);
        LocalListener listener(x.socketName(), c.where, 0);
        ASSERT_TRUE(listener.listening());
        if (c.server == Server::letsInAndSaysNothing)
            listener.admitEveryone();
        if (c.server == Server::backlogFull) {
            ASSERT_TRUE(listener.fillBacklog());
        }
        EXPECT_EQ(checkWithin(listener), "the display " + x.name() + " does not answer");
    }
}

// A socket of the test's own, closed when this goes.
struct Socket {
    explicit Socket(int type) : descriptor(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool bind(const std::string& ip, int port) const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) == 1 &&
               ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    int descriptor;
};

// A display on another host is found at the address its name has, and asked as a local one is, check after
// check: more of them than lookups may run at once, each lookup over before the next begins.
TEST_F(DisplayCheck, ANetworkDisplayIsAskedAtItsHostsAddress) {
    const Socket server(SOCK_STREAM);
    std::optional<int> number;
    for (int candidate = 100; candidate < 200 && !number; ++candidate)
        if (server.bind("127.0.0.1", 6000 + candidate))
            number = candidate;
    ASSERT_TRUE(number && ::listen(server.descriptor, 4) == 0) << "no free port for an X display";
    environment.setVariable("DISPLAY", "localhost:" + std::to_string(*number));
    environment.setVariable("WAYLAND_DISPLAY", std::nullopt);

    const auto refusal = quorbel::testing::xSetUpRefusal("No protocol specified");
    for (int check = 1; check <= 6; ++check) {
        SCOPED_TRACE("check " + std::to_string(check));
        auto answer = std::async(std::launch::async, [] { return SDLHost::displayUnreachable(); });
        // Its connection, unless it answers without one.
        pollfd caller{server.descriptor, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::poll(&caller, 1, 20) == 0 &&
               answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
        }
        const int connection =
            caller.revents & POLLIN ? ::accept4(server.descriptor, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (connection >= 0 && LocalListener::receivedSetUp(connection))
            (void)!::send(connection, refusal.data(), refusal.size(), MSG_NOSIGNAL);
        EXPECT_EQ(answer.get(), std::nullopt);
        EXPECT_GE(connection, 0) << "the check did not connect";
        if (connection >= 0)
            ::close(connection);
    }
}

// Runs `check` in a child process that sees the name server settings `resolverSettings` (in a mount namespace
// of its own): what it wrote on its pipe, or none when no such namespace can be had here.
std::optional<std::string> withNameServer(const std::filesystem::path& resolverSettings,
                                          const std::function<std::string()>& check) {
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return std::string("no pipe");
    constexpr int kNotIsolated = 77;
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("no child");
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(resolverSettings.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(kNotIsolated);
        const auto said = check();
        (void)!::write(answer[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string said;
    pollfd reading{answer[0], POLLIN, 0};
    char buffer[256];
    for (ssize_t got = 1; got > 0 && ::poll(&reading, 1, 60'000) == 1;)
        if ((got = ::read(answer[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<std::size_t>(got));
    ::close(answer[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotIsolated)
        return std::nullopt;
    return said;
}

// The threads of this process.
int threadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// The system's lookup of a host name has no limit of its own: the check gives it the time it gives a server
// to answer. Here a name server of the test's own, on a loopback address, takes the questions and never
// answers; it is made the one the check asks in a mount namespace of its own, in a child process.
// A name server of the test's own on a loopback address, taking every question and never answering: the
// settings that make it the one asked.
class DisplayCheckWithAMuteNameServer : public ::testing::Test {
protected:
    void SetUp() override {
        for (int host = 1; host < 250 && address.empty(); ++host)
            if (nameServer.bind("127.83.0." + std::to_string(host), 53))
                address = "127.83.0." + std::to_string(host);
        if (address.empty() && errno == EACCES)
            GTEST_SKIP() << "no name server can be made here (port 53 needs root)";
        ASSERT_FALSE(address.empty()) << strerror(errno);
        std::ofstream(resolverSettings) << "nameserver " << address << "\noptions timeout:30 attempts:2\n";
    }

    foundation::testing::TemporaryHome environment;
    const Socket nameServer{SOCK_DGRAM};
    std::string address;
    const std::filesystem::path resolverSettings = environment.path() / "resolv.conf";
};

// The system's lookup of a host name has no limit of its own: the check gives it the time it gives a server
// to answer.
TEST_F(DisplayCheckWithAMuteNameServer, ANetworkDisplayWhoseHostIsNotFoundInTimeDoesNotAnswer) {
    const std::string display = "quorbel-display.invalid:0";
    environment.setVariable("DISPLAY", display);
    environment.setVariable("WAYLAND_DISPLAY", std::nullopt);
    const auto started = std::chrono::steady_clock::now();
    const auto said =
        withNameServer(resolverSettings, [] { return SDLHost::displayUnreachable().value_or("reachable"); });
    const auto took = std::chrono::steady_clock::now() - started;
    if (!said)
        GTEST_SKIP() << "no mount namespace of the test's own here";
    EXPECT_EQ(*said, "the display " + display + " does not answer");
    EXPECT_LT(took, std::chrono::seconds(20)) << "the check waited for the name server";
}

// Each lookup abandoned at its deadline waits for the name server on a thread of its own: checks made again
// and again do not pile them up without end.
TEST_F(DisplayCheckWithAMuteNameServer, LookupsLeftToTheNameServerDoNotPileUp) {
    constexpr int kChecks = 12;
    const auto said = withNameServer(resolverSettings, [] {
        std::string outcomes;
        for (int i = 0; i < kChecks; ++i)
            outcomes +=
                DisplayProbe::x11("quorbel-display.invalid:0", std::chrono::milliseconds(200)).outcome() ==
                        DisplayProbe::Outcome::silent
                    ? "s"
                    : "?";
        return outcomes + " " + std::to_string(threadCount());
    });
    if (!said)
        GTEST_SKIP() << "no mount namespace of the test's own here";
    const auto space = said->find(' ');
    ASSERT_NE(space, std::string::npos) << *said;
    EXPECT_EQ(said->substr(0, space), std::string(kChecks, 's'));
    // Its own thread and a few waiting for the name server, not one for each check.
    EXPECT_LE(std::stoi(said->substr(space + 1)), 1 + kChecks / 2) << *said;
}

} // namespace
} // namespace quorbel::ui
