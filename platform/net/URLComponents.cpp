/*
 * Builds an address string from its parts, percent-encoding each query name and value.
 */
#include "platform/net/URLComponents.h"

#include "platform/net/URL.h"

namespace quorbel::net {

std::string percentEncodeQueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                          byte == '~';
        if (kept) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High nibble, then low nibble: a space (0x20) becomes %20, and the UTF-8 bytes 0xC3
            // 0xA9 become %C3%A9.
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    return out;
}

std::string URLComponents::string() const {
    // Scheme, host and path are copied as given; only the query is encoded.
    std::string out = scheme + "://" + host;
    if (port)
        out += ":" + std::to_string(*port);
    out += path.empty() ? "/" : path;
    for (std::size_t i = 0; i < queryItems.size(); ++i) {
        // The first item takes ? and later ones &: the item (q, a b) appends ?q=a%20b.
        out += i == 0 ? "?" : "&";
        out += percentEncodeQueryValue(queryItems[i].first) + "=" +
               percentEncodeQueryValue(queryItems[i].second);
    }
    return out;
}

std::optional<URL> URLComponents::url() const {
    // Gives nullopt whenever URL::make rejects the assembled text.
    return URL::make(string());
}

} // namespace quorbel::net
