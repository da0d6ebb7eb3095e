#pragma once

#include <string>

namespace quorbel::net {

// Why a transfer ended without an answer. Descriptions never contain the address (it may carry a key).
struct URLError {
    // Raw values as the phone platform's URL error codes.
    enum class Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002, // not http or https, also after a redirect
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        httpTooManyRedirects = -1007,
        badServerResponse = -1011,       // also: a status outside 2xx where an answer was required
        cannotDecodeContentData = -1016, // the body is not what was asked for (JSON, an image)
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        cannotWriteToFile = -3003,
    };

    Code code = Code::unknown;

    static URLError make(Code code) { return URLError{code}; }
    std::string localizedDescription() const;
    friend bool operator==(const URLError&, const URLError&) = default;
};

} // namespace quorbel::net
