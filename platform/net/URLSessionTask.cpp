/*
 * Drives a task's state and delivers its single result. resume and cancel change state_ atomically
 * and hand the task to the shared CurlEngine. finish posts the result once to the session's
 * delegate queue: to the completion handler when there is one, otherwise to the delegate.
 */
#include "platform/net/URLSessionTask.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/URLSession.h"

#include <system_error>

namespace quorbel::net {

namespace {
// A process-wide counter, so each task gets a distinct identifier starting at 1.
std::atomic<std::uint64_t> nextIdentifier{1};
}

URLSessionTask::URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, bool download)
    : session_(std::move(session)), request_(std::move(request)), download_(download),
      identifier_(nextIdentifier++) {}

void URLSessionTask::resume() {
    auto expected = URLSessionTaskState::suspended;
    // Only a suspended task starts, so repeated resume calls, or a resume after cancel, do
    // nothing.
    if (state_.compare_exchange_strong(expected, URLSessionTaskState::running))
        CurlEngine::shared().start(shared_from_this());
}

void URLSessionTask::cancel() {
    const auto state = state_.load();
    // The exchange makes cancel act once; later calls, and calls after completion, return at once.
    if (state == URLSessionTaskState::completed || cancelRequested_.exchange(true))
        return;
    if (state == URLSessionTaskState::suspended) {
        auto expected = URLSessionTaskState::suspended;
        // A task cancelled before resume moves to canceling, so a later resume fails its compare.
        state_.compare_exchange_strong(expected, URLSessionTaskState::canceling);
    }
    CurlEngine::shared().cancel(shared_from_this());
}

std::optional<HTTPURLResponse> URLSessionTask::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

void URLSessionTask::setResponse(HTTPURLResponse response) {
    std::lock_guard lock(mutex_);
    response_ = std::move(response);
}

void URLSessionTask::finish(std::optional<URLError> error, Data body,
                            std::optional<std::filesystem::path> file) {
    // The first finish wins; any later call returns without reporting.
    if (state_.exchange(URLSessionTaskState::completed) == URLSessionTaskState::completed)
        return;
    // Moving session_ out drops the task's own reference to the session, while the lambda keeps
    // both alive until reporting ends.
    auto session = std::move(session_);
    auto self = shared_from_this();
    session->delegateQueue()->async([self, session, error, body = std::move(body), file]() mutable {
        if (self->completionHandler_) {
            std::optional<Data> data;
            // A failed transfer hands the handler no body, only the response head and the error.
            if (!error)
                data = std::move(body);
            // The handler is moved out before the call, so its captures are released once this run
            // ends.
            auto handler = std::move(self->completionHandler_);
            handler(data, self->response(), error);
        } else if (auto delegate = session->delegate()) {
            auto& download = static_cast<URLSessionDownloadTask&>(*self);
            if (!error && file)
                delegate->didFinishDownloadingTo(*session, download, *file);
            delegate->didCompleteWithError(*session, *self, error);
        }
        if (file) {
            std::error_code ignored;
            // The temporary file is removed after the delegate has read it, whether or not the
            // transfer succeeded, and removal errors are ignored.
            std::filesystem::remove(*file, ignored);
        }
        // This comes last, so the session counts the task as done only after every report for it.
        session->taskDidComplete(*self);
    });
}

} // namespace quorbel::net
