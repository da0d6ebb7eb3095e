#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel::net {

class URL;

// One query value percent-encoded: ASCII letters, digits and - . _ ~ stay, every other byte of the UTF-8
// text becomes %XX (upper-case hex), so a space is %20, & is %26 and + is %2B.
std::string percentEncodeQueryValue(std::string_view text);

// An address assembled from parts; query names and values are percent-encoded when the string is built.
struct URLComponents {
    std::string scheme = "https";
    std::string host;
    std::optional<int> port;
    std::string path = "/";
    std::vector<std::pair<std::string, std::string>> queryItems;

    std::string string() const;
    std::optional<URL> url() const;
};

} // namespace quorbel::net
