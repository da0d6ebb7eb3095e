#pragma once

#include "platform/net/URL.h"

#include <string>
#include <utility>
#include <vector>

namespace quorbel::net {

// Raw values as the phone toolkit's.
enum class URLRequestCachePolicy : int {
    useProtocolCachePolicy = 0,
    reloadIgnoringLocalCacheData = 1,
};

// What to fetch and how long to wait: the time-out is an idle limit (no byte for that long ends the
// transfer), as the phone platform counts it.
struct URLRequest {
    explicit URLRequest(URL url,
                        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = 60)
        : url(std::move(url)), cachePolicy(cachePolicy), timeoutInterval(timeoutInterval) {}

    URL url;
    URLRequestCachePolicy cachePolicy;
    double timeoutInterval;
    std::string httpMethod = "GET";
    // Extra header lines (name, value). Never logged: they may carry a key.
    std::vector<std::pair<std::string, std::string>> allHTTPHeaderFields;
};

} // namespace quorbel::net
