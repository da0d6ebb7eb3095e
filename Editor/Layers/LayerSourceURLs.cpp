/*
 * Checks addresses before they reach the downloader or the link opener. validImageURL accepts only
 * http or https addresses that have a host and contain no spaces or control bytes.
 * stockPhotoProfileURL requires such a web root and appends a percent-encoded user name to it.
 */
#include "Editor/Layers/LayerSourceURLs.h"

#include <cctype>

namespace {
// Unsigned bytes 0x20 and below, plus 0x7f, are rejected. Bytes of 0x80 and above, such as UTF-8
// sequences, pass.
bool hasUnsafeCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f)
            return true;
    return false;
}

bool isHttpWithHost(const std::string& address) {
    for (const char* scheme : {"https://", "http://"}) {
        std::string prefix(scheme);
        if (address.rfind(prefix, 0) == 0) {
            auto host = address.substr(prefix.size());
            return !host.empty() && host[0] != '/' && host[0] != '?' && host[0] != '#';
        }
    }
    return false;
}
} // namespace

std::optional<std::string> validImageURL(const std::string& address) {
    if (address.empty() || hasUnsafeCharacter(address) || !isHttpWithHost(address))
        return std::nullopt;
    return address;
}

std::optional<std::string> stockPhotoProfileURL(const std::string& webRoot, const std::string& username) {
    if (username.empty() || !validImageURL(webRoot))
        return std::nullopt;
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : username) {
        // Unreserved characters are kept and every other byte becomes %XX in upper-case hex. For
        // example, "a b/c" becomes "a%20b%2Fc", so a slash can never start a new path segment.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    std::string root = webRoot;
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + "/@" + encoded;
}
