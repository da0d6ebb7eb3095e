#pragma once

#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDelegate.h"
#include "platform/net/URLSessionTask.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace quorbel::foundation {
class DispatchQueue;
}

namespace quorbel::net {

// Transfers over libcurl, run by one worker thread for the whole process. Reports go to the delegate
// queue: the one given, or a serial queue of the session's own. The session holds its delegate strongly
// until it is invalidated (finishTasksAndInvalidate / invalidateAndCancel), as the phone platform does.
class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    using DataCompletion =
        std::function<void(const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                           const std::optional<URLError>& error)>;

    // The process's shared session: no delegate, completions on its own serial queue.
    static std::shared_ptr<URLSession> shared();
    static std::shared_ptr<URLSession>
    make(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate = nullptr,
         std::shared_ptr<foundation::DispatchQueue> delegateQueue = nullptr);

    const URLSessionConfiguration& configuration() const { return configuration_; }
    std::shared_ptr<foundation::DispatchQueue> delegateQueue() const { return queue_; }
    std::shared_ptr<URLSessionDelegate> delegate() const;

    // A data task whose body, answer head and error go to `completion` on the delegate queue (the
    // delegate hears nothing of it). Nil once the session is invalidated.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataCompletion completion);
    std::shared_ptr<URLSessionDataTask> dataTask(const URL& url, DataCompletion completion);
    // A download to a temporary file, reported to the delegate. Nil once the session is invalidated.
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const URL& url);

    // No new tasks; the running ones finish, then the delegate hears didBecomeInvalid and is let go.
    void finishTasksAndInvalidate();
    // As above, cancelling the running tasks.
    void invalidateAndCancel();
    bool isInvalidated() const;

protected:
    URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
               std::shared_ptr<foundation::DispatchQueue> queue);

private:
    friend class URLSessionTask;
    friend class CurlEngine;
    // From the worker thread: queues the delegate's progress report.
    void reportProgress(const std::shared_ptr<URLSessionTask>& task, std::int64_t bytes, std::int64_t total,
                        std::int64_t expected);
    bool registerTask(const std::shared_ptr<URLSessionTask>& task);
    // On the delegate queue, after the task's last report.
    void taskDidComplete(URLSessionTask& task);
    // On the delegate queue: the delegate's last report, then it is let go.
    void invalidateIfIdle();

    URLSessionConfiguration configuration_;
    std::shared_ptr<foundation::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::shared_ptr<URLSessionDelegate> delegate_;
    std::set<std::shared_ptr<URLSessionTask>> tasks_; // made and not yet completed
    bool invalidating_ = false;
    bool invalidated_ = false;
};

} // namespace quorbel::net
