/*
 * Table-driven check of openingWaitNames. For each case it sets DISPLAY, XDG_RUNTIME_DIR and
 * DBUS_SESSION_BUS_ADDRESS in a TemporaryHome, removes WAYLAND_DISPLAY, and compares the name
 * given to a wait on the listed peer sockets with the expected one, or with no name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/OpeningWaitNames.h"
#include "tests/foundation/TemporaryHome.h"

namespace {

using quorbel::ui::SocketAddress;

// A wait of the thread opening the window is named by what it waits on: the display only for its own
// sockets, the session bus (as D-Bus addresses are written: entries split by ';', values %-escaped) for its.
TEST(OpeningWaitNames, NameTheDisplayOnlyForItsOwnSocketsAndTheSessionBusForItsOwn) {
    // With DBUS_SESSION_BUS_ADDRESS unset, the bus is expected at this folder plus "/bus".
    const std::string runtime = "/run/user/1000";
    const struct {
        const char* name;
        std::string display;
        std::optional<std::string> bus;
        // A leading '@' marks an abstract socket. An entry with only a port is a network peer:
        // display host.example:12 is display 12, so its X port is 6000 + 12 = 6012.
        std::vector<SocketAddress> peers;
        // Nullopt means the wait gets no name. This is the case when the peers match both the
        // display and the bus, and for an empty address. X30 belongs to display 30, not 3, so it
        // is named only as a socket.
        std::optional<std::string> named;
    } cases[] = {
        {"the X display's abstract socket, of a screen",
         ":3.0",
         std::nullopt,
         {{"@/tmp/.X11-unix/X3"}},
         "the display :3.0"},
        {"a network display's port",
         "host.example:12",
         std::nullopt,
         {{{}, 6012}},
         "the display host.example:12"},
        {"another display's socket",
         ":3",
         std::nullopt,
         {{"/tmp/.X11-unix/X30"}},
         "the socket /tmp/.X11-unix/X30"},
        {"the bus in the runtime folder when none is named",
         ":3",
         std::nullopt,
         {{runtime + "/bus"}},
         "the session bus unix:path=" + runtime + "/bus"},
        {"a bus at an escaped path, named second",
         ":3",
         "unix:path=/nowhere;unix:path=/tmp/my%20bus,guid=1f",
         {{"/tmp/my bus"}},
         "the session bus unix:path=/tmp/my%20bus,guid=1f"},
        {"a bus at an abstract name",
         ":3",
         "unix:abstract=/tmp/dbus-Ab12,guid=1f",
         {{"@/tmp/dbus-Ab12"}},
         "the session bus unix:abstract=/tmp/dbus-Ab12,guid=1f"},
        {"the display and the bus at once",
         ":3",
         std::nullopt,
         {{"/tmp/.X11-unix/X3"}, {runtime + "/bus"}},
         std::nullopt},
        {"a socket pair of the process's own", ":3", std::nullopt, {{}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TemporaryHome per case keeps one case's variables out of the next.
        quorbel::foundation::testing::TemporaryHome environment;
        environment.setVariable("DISPLAY", c.display);
        environment.setVariable("WAYLAND_DISPLAY", std::nullopt);
        environment.setVariable("XDG_RUNTIME_DIR", runtime);
        environment.setVariable("DBUS_SESSION_BUS_ADDRESS", c.bus);
        // openingWaitNames() returns a callable, which is then applied to the case's peers.
        EXPECT_EQ(quorbel::ui::openingWaitNames()(c.peers), c.named);
    }
}

} // namespace
