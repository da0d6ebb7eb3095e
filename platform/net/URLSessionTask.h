#pragma once

#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorbel::net {

class URLSession;
class CurlEngine;

// Raw values as the phone toolkit's.
enum class URLSessionTaskState : int { running = 0, suspended = 1, canceling = 2, completed = 3 };

using Data = std::vector<std::uint8_t>;

// One transfer of a session. Made suspended; resume() starts it, cancel() ends it with a cancelled error
// (at once, even while the server sends nothing). Thread-safe.
class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
public:
    virtual ~URLSessionTask() = default;
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    void resume();
    void cancel();
    URLSessionTaskState state() const { return state_.load(); }
    std::uint64_t taskIdentifier() const { return identifier_; }
    const URLRequest& originalRequest() const { return request_; }
    // The answer's head once it is known.
    std::optional<HTTPURLResponse> response() const;
    bool isDownload() const { return download_; }

protected:
    URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, bool download);

private:
    friend class URLSession;
    friend class CurlEngine;
    void setResponse(HTTPURLResponse response);
    // Called once by the engine's thread when the transfer is over.
    void finish(std::optional<URLError> error, Data body, std::optional<std::filesystem::path> file);

    std::shared_ptr<URLSession> session_; // kept until the task completes
    URLRequest request_;
    bool download_;
    std::uint64_t identifier_;
    std::atomic<URLSessionTaskState> state_{URLSessionTaskState::suspended};
    std::atomic<bool> cancelRequested_{false};
    mutable std::mutex mutex_;
    std::optional<HTTPURLResponse> response_;
    std::function<void(const std::optional<Data>&, const std::optional<HTTPURLResponse>&,
                       const std::optional<URLError>&)>
        completionHandler_;
};

class URLSessionDataTask : public URLSessionTask {
public:
    URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request)
        : URLSessionTask(std::move(session), std::move(request), false) {}
};

class URLSessionDownloadTask : public URLSessionTask {
public:
    URLSessionDownloadTask(std::shared_ptr<URLSession> session, URLRequest request)
        : URLSessionTask(std::move(session), std::move(request), true) {}
};

} // namespace quorbel::net
