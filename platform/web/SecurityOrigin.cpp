/*
 * Splits a URL into the scheme, host and port that make up its origin, and compares origins with
 * default ports filled in.
 */
#include "platform/web/ScriptMessage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorbel::web {

namespace {

std::string lowered(std::string text) {
    // Each char is cast to unsigned char before tolower, which is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

SecurityOrigin SecurityOrigin::fromURL(const std::string& url) {
    SecurityOrigin origin;
    auto schemeEnd = url.find("://");
    // A URL without "://", or one starting with it, has no scheme and gives an empty origin.
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return origin;
    auto authorityStart = schemeEnd + 3;
    // The authority ends at the first '/', '?' or '#', or runs to the end of the URL.
    auto authorityEnd = url.find_first_of("/?#", authorityStart);
    std::string authority =
        url.substr(authorityStart,
                   authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    // User information never counts as the host ("https://help.example@evil.test/").
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string host = authority;
    std::uint16_t port = 0;
    auto colon = authority.rfind(':');
    auto bracket = authority.rfind(']');
    // A colon inside brackets belongs to an IPv6 address. In "[::1]:8080" the last colon follows
    // ']', giving host "[::1]" and port 8080, while "[::1]" alone stays whole as the host.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        auto digits = authority.substr(colon + 1);
        // "host:" leaves port 0; digits that do not parse, or exceed 65535, make the whole origin
        // empty.
        if (!digits.empty()) {
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            if (ec != std::errc() || ptr != digits.data() + digits.size())
                return {};
        }
    }
    if (host.empty())
        return {};
    origin.protocol = lowered(url.substr(0, schemeEnd));
    origin.host = lowered(host);
    origin.port = port;
    return origin;
}

std::uint16_t SecurityOrigin::effectivePort() const {
    if (port != 0)
        return port;
    if (protocol == "http")
        return 80;
    if (protocol == "https")
        return 443;
    return 0;
}

bool SecurityOrigin::operator==(const SecurityOrigin& other) const {
    return protocol == other.protocol && host == other.host && effectivePort() == other.effectivePort();
}

} // namespace quorbel::web
