#pragma once

#include <cstdint>

namespace quorbel::net {

// How a session's transfers behave. Only http and https are ever fetched, redirects included; TLS
// certificates are always verified.
struct URLSessionConfiguration {
    static URLSessionConfiguration defaultConfiguration() { return {}; }

    // Idle limit per request when the request does not bring its own.
    double timeoutIntervalForRequest = 60;
    // Limit on a whole transfer, however busy the server keeps it: past it the transfer ends with timedOut.
    double timeoutIntervalForResource = 600;
    // A transfer whose average speed stays below this for a whole idle interval ends with timedOut too: a
    // server that drips a byte now and then is as good as silent.
    std::int64_t minimumBytesPerSecond = 1024;
    // A body larger than this ends the transfer with dataLengthExceedsMaximum.
    std::int64_t maximumResponseBytes = std::int64_t{256} << 20;
    int maximumRedirects = 10;
};

} // namespace quorbel::net
