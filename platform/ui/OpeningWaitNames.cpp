/*
 * Builds a judge that names the display or bus socket a set of peer addresses belongs to. It
 * gathers the X display, Wayland and session-bus sockets from the environment, each with a
 * readable name. The returned closure then checks the peers: it returns a name only when every
 * peer resolves to the same one, whether a known socket, a port or a socket path.
 */
#include "platform/ui/OpeningWaitNames.h"
#include "platform/ui/DisplayNames.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::ui {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The sockets of the X display `display` (as DISPLAY names it): its local socket's file and abstract name,
// and its network port.
std::vector<SocketAddress> xDisplaySockets(const std::string& display) {
    const auto name = XDisplayName::parse(display);
    if (!name)
        return {};
    const std::string local = name->socketPath();
    // The three entries are the socket file, its abstract name (written with a leading @) and the
    // TCP port.
    return {{local}, {"@" + local}, {{}, name->port()}};
}

// A D-Bus address's value with its %-escapes undone.
std::string unescaped(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto hex = [&](std::size_t at) {
            return at < value.size() && std::isxdigit(static_cast<unsigned char>(value[at]));
        };
        // Only a % followed by two hex digits is decoded, so "a%2Cb" becomes "a,b", while "%zz" or
        // a trailing "%4" stays literal.
        if (value[i] == '%' && hex(i + 1) && hex(i + 2)) {
            plain += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += value[i];
        }
    }
    return plain;
}

// The value of a D-Bus address's key ("unix:path=/run/bus,guid=...": "path" is "/run/bus").
std::optional<std::string> addressValue(const std::string& entry, const std::string& key) {
    const auto colon = entry.find(':');
    // Parsing starts after the transport prefix; with no colon, nothing is found. Each
    // comma-separated pair is matched on "key=", so the key "pa" does not match "path=...".
    for (std::size_t at = colon == std::string::npos ? entry.size() : colon + 1; at < entry.size();) {
        const auto end = std::min(entry.find(',', at), entry.size());
        const std::string pair = entry.substr(at, end - at);
        at = end + 1;
        if (pair.compare(0, key.size() + 1, key + "=") == 0)
            return unescaped(pair.substr(key.size() + 1));
    }
    return std::nullopt;
}

// The session bus's sockets, where D-Bus connects for SDL: the addresses DBUS_SESSION_BUS_ADDRESS lists, or
// the bus in XDG_RUNTIME_DIR without it. Each with the address as it was given, to name the bus by.
std::vector<std::pair<SocketAddress, std::string>> sessionBusSockets() {
    std::string addresses = environmentValue("DBUS_SESSION_BUS_ADDRESS");
    // When only XDG_RUNTIME_DIR is set, the address becomes "unix:path=<dir>/bus".
    if (addresses.empty() && !environmentValue("XDG_RUNTIME_DIR").empty())
        addresses = "unix:path=" + environmentValue("XDG_RUNTIME_DIR") + "/bus";
    std::vector<std::pair<SocketAddress, std::string>> sockets;
    // Addresses are separated by ';', and each is tried in order. One unix entry can give both a
    // path socket and an abstract socket.
    for (std::size_t at = 0; at < addresses.size();) {
        const auto end = std::min(addresses.find(';', at), addresses.size());
        const std::string entry = addresses.substr(at, end - at);
        at = end + 1;
        if (entry.rfind("unix:", 0) == 0) {
            if (const auto path = addressValue(entry, "path"))
                sockets.push_back({{*path}, entry});
            if (const auto name = addressValue(entry, "abstract"))
                sockets.push_back({{"@" + *name}, entry});
        } else if (entry.rfind("tcp:", 0) == 0) {
            const auto port = addressValue(entry, "port");
            // Requiring only digits and at most five of them means stoi cannot throw here.
            if (port && !port->empty() && port->find_first_not_of("0123456789") == std::string::npos &&
                port->size() <= 5)
                sockets.push_back({{{}, std::stoi(*port)}, entry});
        }
    }
    return sockets;
}

} // namespace

StalledThreadGuard::Judge openingWaitNames() {
    std::vector<std::pair<SocketAddress, std::string>> named;
    const auto x = environmentValue("DISPLAY"), wayland = environmentValue("WAYLAND_DISPLAY");
    for (auto& socket : xDisplaySockets(x))
        named.emplace_back(std::move(socket), "the display " + x);
    if (!wayland.empty())
        if (const auto path = waylandSocketPath(wayland))
            named.push_back({{*path}, "the Wayland display " + wayland});
    for (auto& [socket, address] : sessionBusSockets())
        named.emplace_back(std::move(socket), "the session bus " + address);
    return [named = std::move(named)](const std::vector<SocketAddress>& peers) -> std::optional<std::string> {
        std::optional<std::string> awaited;
        for (const SocketAddress& peer : peers) {
            // A peer with neither a path nor a port cannot be identified, so nothing is named.
            if (peer.local.empty() && peer.port < 0)
                return std::nullopt;
            const auto known = std::find_if(named.begin(), named.end(),
                                            [&peer](const auto& entry) { return entry.first == peer; });
            // An unknown peer is still named by its port or path, so two peers on the same
            // unlisted socket give one name.
            const std::string name = known != named.end() ? known->second
                                     : peer.local.empty() ? "the network port " + std::to_string(peer.port)
                                                          : "the socket " + peer.local;
            // Peers that resolve to different names give no answer. An empty peer list also gives
            // no answer.
            if (awaited && *awaited != name)
                return std::nullopt;
            awaited = name;
        }
        return awaited;
    };
}

} // namespace quorbel::ui
