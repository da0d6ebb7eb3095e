#pragma once

#include "platform/ui/StalledThreadGuard.h"

namespace quorbel::ui {

// What the thread opening a window may wait for without a limit of its own, named as a person would name it,
// from the environment as it is now: the display SDL asks ("the display :0", "the Wayland display
// wayland-0"), the session bus D-Bus connects to for SDL, as DBUS_SESSION_BUS_ADDRESS gives it or in
// XDG_RUNTIME_DIR without it ("the session bus unix:path=/run/user/1000/bus"), any other socket by its
// address ("the socket /run/dbus/system_bus_socket"). None for a wait on more than one of them, and on a
// socket pair within the process.
[[nodiscard]] StalledThreadGuard::Judge openingWaitNames();

} // namespace quorbel::ui
