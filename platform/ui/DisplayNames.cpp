/*
 * Splits an X DISPLAY string into host and display number, and places a Wayland socket name under
 * XDG_RUNTIME_DIR.
 */
#include "platform/ui/DisplayNames.h"

#include <algorithm>
#include <cstdlib>

namespace quorbel::ui {

std::optional<XDisplayName> XDisplayName::parse(const std::string& display) {
    // The last colon splits host from number. For "host:10.0" the host is "host" and the number is
    // "10", with the screen after the dot dropped; with no dot, find gives npos and substr takes
    // the rest.
    const auto colon = display.rfind(':');
    if (colon == std::string::npos || (colon > 0 && display[colon - 1] == ':'))
        return std::nullopt;
    XDisplayName name{display.substr(0, colon),
                      display.substr(colon + 1, display.find('.', colon) - colon - 1)};
    const bool digits =
        std::all_of(name.number.begin(), name.number.end(), [](char c) { return c >= '0' && c <= '9'; });
    // An empty number, as in "host:", or any non-digit rejects the name.
    if (name.number.empty() || name.number.size() > 5 || !digits)
        return std::nullopt;
    return name;
}

std::optional<std::string> waylandSocketPath(const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::nullopt;
    return std::string(runtime) + "/" + name;
}

} // namespace quorbel::ui
