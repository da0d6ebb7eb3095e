#pragma once

#include "platform/net/URLError.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorbel::net {

class URLSession;
class URLSessionTask;
class URLSessionDownloadTask;

// A session's reports, on the session's delegate queue. Every method is optional.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    // Body bytes arrived; `totalBytesExpectedToWrite` is -1 when the server sent no length.
    virtual void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t /*bytesWritten*/,
                              std::int64_t /*totalBytesWritten*/,
                              std::int64_t /*totalBytesExpectedToWrite*/) {}
    // The body is complete in `location`; read it before returning, the file is removed afterwards.
    // Comes for error statuses too: their body is downloaded like any other.
    virtual void didFinishDownloadingTo(URLSession&, URLSessionDownloadTask&,
                                        const std::filesystem::path& /*location*/) {}
    // Every task ends here exactly once; none after a finished download, the reason otherwise.
    virtual void didCompleteWithError(URLSession&, URLSessionTask&,
                                      const std::optional<URLError>& /*error*/) {}
    // The session was invalidated and has let go of its delegate.
    virtual void didBecomeInvalid(URLSession&) {}
};

} // namespace quorbel::net
