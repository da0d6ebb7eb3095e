#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quorbel::web {

// Where a page came from: scheme, host and port of its URL. Port 0 stands for the scheme's default.
struct SecurityOrigin {
    std::string protocol;
    std::string host;
    std::uint16_t port = 0;

    // Parses "scheme://host[:port]/..." (scheme and host lower-cased); empty fields when `url` has no host.
    static SecurityOrigin fromURL(const std::string& url);
    // The port written out, or the scheme's default port (80 for http, 443 for https).
    std::uint16_t effectivePort() const;
    bool operator==(const SecurityOrigin& other) const;
};

// The frame that sent a script message.
struct FrameInfo {
    bool isMainFrame = false;
    std::string requestURL;
    SecurityOrigin securityOrigin;
};

// One message a page posted with window.webkit.messageHandlers.<name>.postMessage(body). The body is the
// posted value as JSON (an object, a string, a number, ...).
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
    FrameInfo frameInfo;
};

} // namespace quorbel::web
