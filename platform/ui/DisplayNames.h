#pragma once

#include <optional>
#include <string>

namespace quorbel::ui {

// An X display as DISPLAY names it (":0", "unix:0.1", "host:10.0"): where its server takes connections.
struct XDisplayName {
    std::string host;   // empty, or "unix", for this machine's local socket
    std::string number; // the display's number, without its screen

    // None for a name that is not an X display's (no number, or DECnet's "host::0").
    [[nodiscard]] static std::optional<XDisplayName> parse(const std::string& display);

    bool local() const { return host.empty() || host == "unix"; }
    // The local socket's file, which is also its abstract name.
    std::string socketPath() const { return "/tmp/.X11-unix/X" + number; }
    // The server's TCP port on its host.
    int port() const { return 6000 + std::stoi(number); }
};

// The socket a Wayland compositor named `name` (as WAYLAND_DISPLAY names it) listens on: the name itself when
// absolute, else below XDG_RUNTIME_DIR; none without that folder.
[[nodiscard]] std::optional<std::string> waylandSocketPath(const std::string& name);

} // namespace quorbel::ui
