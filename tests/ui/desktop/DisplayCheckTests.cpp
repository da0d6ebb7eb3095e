// The check a desktop start makes before anything is shown: is a display server listening where DISPLAY or
// WAYLAND_DISPLAY points? Here the test itself listens there, in each of the places a server may.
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

TEST(DisplayCheck, ADisplayIsThereWhereverItsServerListens) {
    foundation::testing::TemporaryHome environment;
    environment.setVariable("XDG_RUNTIME_DIR", (environment.path() / "runtime").string());
    quorbel::testing::ReservedXDisplay x;
    ASSERT_TRUE(x.reserved()) << "no free X display number";
    const auto waylandSocket = (environment.path() / "wayland-test").string();
    const struct {
        const char* name;
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::string socket;
        LocalListener::Namespace where;
        bool backlogFull;
    } cases[] = {
        {"a Wayland display named by its path", std::nullopt, waylandSocket, waylandSocket,
         LocalListener::Namespace::path, false},
        {"an X display served by its abstract socket only", x.name(), std::nullopt, x.socketName(),
         LocalListener::Namespace::abstract, false},
        {"an X display served by its socket file only", x.name(), std::nullopt, x.socketName(),
         LocalListener::Namespace::path, false},
        {"a server with no room for another caller", std::nullopt, waylandSocket, waylandSocket,
         LocalListener::Namespace::path, true},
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
        if (c.backlogFull) {
            ASSERT_TRUE(listener.fillBacklog());
        }
        EXPECT_EQ(checkWithin(listener), std::nullopt);
    }
}

} // namespace
} // namespace quorbel::ui
