/*
 * Owns a session's tasks and lifecycle. dataTask and downloadTask build tasks that join tasks_
 * unless invalidation has begun, and each finished task reports back through taskDidComplete.
 * Invalidation waits for tasks_ to empty, then tells the delegate and releases it. Shared state is
 * guarded by mutex_, and delegate calls run on queue_ outside the lock.
 */
#include "platform/net/URLSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/net/CurlEngine.h"

namespace quorbel::net {

std::shared_ptr<URLSession> URLSession::shared() {
    // Created once under static initialization, with its own serial queue and no delegate.
    static const std::shared_ptr<URLSession> session =
        make(URLSessionConfiguration::defaultConfiguration(), nullptr,
             foundation::DispatchQueue::makeSerial("URLSession.shared"));
    return session;
}

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration,
                                             std::shared_ptr<URLSessionDelegate> delegate,
                                             std::shared_ptr<foundation::DispatchQueue> delegateQueue) {
    // Without a given queue the session makes its own serial one, so its reports never run
    // concurrently.
    if (!delegateQueue)
        delegateQueue = foundation::DispatchQueue::makeSerial("URLSession.delegate");
    return std::shared_ptr<URLSession>(
        new URLSession(configuration, std::move(delegate), std::move(delegateQueue)));
}

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<foundation::DispatchQueue> queue)
    : configuration_(configuration), queue_(std::move(queue)), delegate_(std::move(delegate)) {}

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

bool URLSession::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidating_ || invalidated_;
}

bool URLSession::registerTask(const std::shared_ptr<URLSessionTask>& task) {
    std::lock_guard lock(mutex_);
    // Refusal once invalidation has begun is what makes dataTask and downloadTask return null.
    if (invalidating_ || invalidated_)
        return false;
    tasks_.insert(task);
    return true;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, DataCompletion completion) {
    // The task holds the session until it finishes, and the session holds the task in tasks_ until
    // taskDidComplete.
    auto task = std::make_shared<URLSessionDataTask>(shared_from_this(), std::move(request));
    task->completionHandler_ = std::move(completion);
    if (!registerTask(task))
        return nullptr;
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url, DataCompletion completion) {
    // The request's idle limit comes from the configuration's per-request interval.
    return dataTask(URLRequest(url, URLRequestCachePolicy::useProtocolCachePolicy,
                               configuration_.timeoutIntervalForRequest),
                    std::move(completion));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const URL& url) {
    auto task = std::make_shared<URLSessionDownloadTask>(
        shared_from_this(), URLRequest(url, URLRequestCachePolicy::useProtocolCachePolicy,
                                       configuration_.timeoutIntervalForRequest));
    if (!registerTask(task))
        return nullptr;
    return task;
}

void URLSession::reportProgress(const std::shared_ptr<URLSessionTask>& task, std::int64_t bytes,
                                std::int64_t total, std::int64_t expected) {
    // Task and session are captured so both outlive the queued report; the cast treats the task as
    // a download task.
    queue_->async([self = shared_from_this(), task, bytes, total, expected] {
        if (auto delegate = self->delegate())
            delegate->didWriteData(*self, static_cast<URLSessionDownloadTask&>(*task), bytes, total,
                                   expected);
    });
}

void URLSession::taskDidComplete(URLSessionTask& task) {
    {
        std::lock_guard lock(mutex_);
        // Erasing the last task lets a pending invalidation complete in invalidateIfIdle.
        tasks_.erase(task.shared_from_this());
    }
    invalidateIfIdle();
}

void URLSession::finishTasksAndInvalidate() {
    {
        std::lock_guard lock(mutex_);
        if (invalidating_ || invalidated_)
            return;
        // Setting the flag first stops new tasks at once, and a second call returns early, so
        // didBecomeInvalid comes at most once.
        invalidating_ = true;
    }
    // The check runs on queue_, so didBecomeInvalid follows any reports already posted there, and
    // it fires right away if no tasks remain.
    queue_->async([self = shared_from_this()] { self->invalidateIfIdle(); });
}

void URLSession::invalidateAndCancel() {
    std::set<std::shared_ptr<URLSessionTask>> tasks;
    {
        std::lock_guard lock(mutex_);
        // The set is copied so each cancel runs without mutex_ held.
        tasks = tasks_;
    }
    // Invalidation starts before cancelling, so no new task can join while the copied ones are
    // cancelled.
    finishTasksAndInvalidate();
    for (const auto& task : tasks)
        task->cancel();
}

void URLSession::invalidateIfIdle() {
    std::shared_ptr<URLSessionDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // Proceeds only while invalidating, not yet invalidated and with no tasks left;
        // invalidated_ keeps a second call from reporting again.
        if (!invalidating_ || invalidated_ || !tasks_.empty())
            return;
        invalidated_ = true;
        // The delegate is moved out under the lock, so it is released after its last report and
        // delegate() returns null from then on.
        delegate = std::move(delegate_);
    }
    if (delegate)
        delegate->didBecomeInvalid(*this);
}

} // namespace quorbel::net
