#pragma once

#include <cstdint>
#include <string>

namespace quorbel::net {

// The answer's head: final address after redirects, status, length (-1 when the server sent none).
struct HTTPURLResponse {
    std::string url;
    int statusCode = 0;
    std::int64_t expectedContentLength = -1;
    std::string mimeType;

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

} // namespace quorbel::net
