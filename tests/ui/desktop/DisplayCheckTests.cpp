// The check a desktop start makes before anything is shown: is a display server there where DISPLAY or
// WAYLAND_DISPLAY points, and does an X server answer a new connection? Here the test itself listens there,
// in each of the places a server may, answering or not.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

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
    enum class Server { listens, answersXSetUp, turnsEveryoneAway, backlogFull };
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

} // namespace
} // namespace quorbel::ui
