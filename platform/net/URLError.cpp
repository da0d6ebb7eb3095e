/*
 * Maps each error code to the user-facing text returned by localizedDescription; none of the texts
 * includes the address.
 */
#include "platform/net/URLError.h"

namespace quorbel::net {

std::string URLError::localizedDescription() const {
    // Every enumerator is listed, so the switch has no default; unknown breaks out to the generic
    // text below.
    switch (code) {
    case Code::cancelled:
        return "cancelled";
    case Code::badURL:
        return "unsupported URL";
    case Code::timedOut:
        return "The request timed out.";
    case Code::unsupportedURL:
        return "unsupported URL";
    case Code::cannotFindHost:
        return "A server with the specified hostname could not be found.";
    case Code::cannotConnectToHost:
        return "Could not connect to the server.";
    case Code::networkConnectionLost:
        return "The network connection was lost.";
    case Code::httpTooManyRedirects:
        return "too many HTTP redirects";
    case Code::badServerResponse:
        return "The server returned an error.";
    case Code::cannotDecodeContentData:
        return "The server's answer could not be read.";
    case Code::dataLengthExceedsMaximum:
        return "The answer is larger than allowed.";
    case Code::secureConnectionFailed:
        return "A secure connection to the server could not be made.";
    case Code::cannotWriteToFile:
        return "The download could not be written.";
    case Code::unknown:
        break;
    }
    // Also reached by a raw value outside the listed enumerators, since the enum is an int
    // underneath and the switch has no case for it.
    return "An unknown network error occurred.";
}

} // namespace quorbel::net
