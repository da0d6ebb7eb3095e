/*
 * Runs every HTTP transfer on one detached worker thread that drives a libcurl multi handle.
 * `start` and `cancel` only queue the task under the mutex and wake the worker's poll. The worker
 * loop drains those queues, gives each started task an easy handle and a Transfer record kept in
 * `active` under the task's address, then lets libcurl perform. Body bytes pass through `onWrite`
 * into memory, or into a mkstemp file for download tasks. Each finished handle has its result
 * mapped to a URLError and its task finished with the body or the file path; only the worker
 * touches `active` and the easy handles.
 */
#include "platform/net/CurlEngine.h"

#include "platform/foundation/Paths.h"
#include "platform/net/DownloadFileName.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionTask.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace quorbel::net {

namespace {

// Per-transfer record owned by `active`. Its address is handed to libcurl as write data and
// private pointer, so it must keep that address until `end`; the unique_ptr in the map keeps it.
// `fd` of -1 means the body stays in `body`; `headers` must outlive the easy handle and is freed
// in `end`.
struct Transfer {
    std::shared_ptr<URLSessionTask> task;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Data body;
    int fd = -1;
    std::filesystem::path file;
    std::int64_t written = 0;
    std::int64_t maximumBytes = 0;
    // Set by onWrite when it refuses bytes, so codeFor can report the real cause instead of the
    // generic write error libcurl returns when the callback returns short.
    bool tooLarge = false;
    bool writeFailed = false;
    // Makes the response get published once, on the first chunk of body.
    bool headSeen = false;
};

// A status of 0 means no response arrived yet, which gives none. The length is -1 when the server
// announced none. Parameters are cut from the type, so "text/html; charset=utf-8" becomes
// "text/html".
std::optional<HTTPURLResponse> responseOf(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0)
        return std::nullopt;
    HTTPURLResponse response;
    response.statusCode = static_cast<int>(status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    response.expectedContentLength = length;
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        response.url = url;
    char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        response.mimeType = type;
        if (auto semicolon = response.mimeType.find(';'); semicolon != std::string::npos)
            response.mimeType.resize(semicolon);
    }
    return response;
}

// The onWrite flags are checked before the libcurl code, because a callback that returns 0
// surfaces as a write error that would otherwise map to unknown.
URLError::Code codeFor(CURLcode result, const Transfer& transfer) {
    if (transfer.tooLarge)
        return URLError::Code::dataLengthExceedsMaximum;
    if (transfer.writeFailed)
        return URLError::Code::cannotWriteToFile;
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::Code::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLError::Code::badURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::Code::timedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::Code::httpTooManyRedirects;
    // Raised by libcurl from the CURLOPT_MAXFILESIZE_LARGE limit set in begin.
    case CURLE_FILESIZE_EXCEEDED:
        return URLError::Code::dataLengthExceedsMaximum;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return URLError::Code::secureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return URLError::Code::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
        return URLError::Code::badServerResponse;
    default:
        return URLError::Code::unknown;
    }
}

} // namespace

// The mutex guards only the two command queues; `multi` is otherwise used by the worker, apart
// from curl_multi_wakeup, which libcurl allows from any thread.
struct CurlEngine::State {
    std::mutex mutex;
    CURLM* multi = nullptr;
    std::deque<std::shared_ptr<URLSessionTask>> toStart;
    std::deque<std::shared_ptr<URLSessionTask>> toCancel;
    std::map<URLSessionTask*, std::unique_ptr<Transfer>> active; // worker thread only

    void run();
    void drainCommands();
    void begin(const std::shared_ptr<URLSessionTask>& task);
    void end(Transfer& transfer, std::optional<URLError> error);
    void collectFinished();
    static size_t onWrite(char* data, size_t size, size_t count, void* user);
};

CurlEngine& CurlEngine::shared() {
    // Kept for the process's life: the worker may still be waiting on the network at exit.
    static CurlEngine* engine = new CurlEngine();
    return *engine;
}

CurlEngine::CurlEngine() : state_(std::make_shared<State>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    state_->multi = curl_multi_init();
    // The thread holds its own shared_ptr to State, so State lives as long as the loop whatever
    // becomes of the engine object.
    std::thread([state = state_] { state->run(); }).detach();
}

void CurlEngine::start(const std::shared_ptr<URLSessionTask>& task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->toStart.push_back(task);
    }
    // Woken outside the lock; the wakeup makes curl_multi_poll return at once instead of after its
    // 1000 ms timeout, so the command applies promptly.
    curl_multi_wakeup(state_->multi);
}

void CurlEngine::cancel(const std::shared_ptr<URLSessionTask>& task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->toCancel.push_back(task);
    }
    curl_multi_wakeup(state_->multi);
}

void CurlEngine::State::run() {
    // The order matters: new handles are added before perform drives them, and completions are
    // collected before the thread sleeps up to 1000 ms in poll. The loop never ends.
    for (;;) {
        drainCommands();
        int running = 0;
        curl_multi_perform(multi, &running);
        collectFinished();
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

void CurlEngine::State::drainCommands() {
    // Both queues are swapped out under the lock, so callers can keep queueing while the worker
    // starts and ends transfers without holding it.
    std::deque<std::shared_ptr<URLSessionTask>> starts, cancels;
    {
        std::lock_guard lock(mutex);
        starts.swap(toStart);
        cancels.swap(toCancel);
    }
    // Starts are handled before cancels. A task started and cancelled in the same batch is either
    // finished at once, if its cancel flag is already set, or begun and then found in `active` and
    // ended.
    for (auto& task : starts) {
        if (task->cancelRequested_.load())
            task->finish(URLError::make(URLError::Code::cancelled), {}, std::nullopt);
        else
            begin(task);
    }
    for (auto& task : cancels) {
        auto found = active.find(task.get());
        if (found != active.end())
            end(*found->second, URLError::make(URLError::Code::cancelled));
        else if (task->state() != URLSessionTaskState::running)
            task->finish(URLError::make(URLError::Code::cancelled), {}, std::nullopt);
    }
}

size_t CurlEngine::State::onWrite(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Counts accepted bytes as they arrive. With maximumBytes 1000 and 900 written, a 200-byte
    // chunk gives 1100 > 1000, so tooLarge is set and 0 is returned, which makes libcurl abort the
    // transfer.
    if (transfer.written + static_cast<std::int64_t>(length) > transfer.maximumBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    if (!transfer.headSeen) {
        transfer.headSeen = true;
        // On the first chunk the status and headers are complete, so the response is read from the
        // handle before any body is stored.
        if (auto response = responseOf(transfer.easy)) {
            transfer.task->setResponse(*response);
            // A body kept in memory grows once to its announced size instead of doubling its way there.
            if (transfer.fd < 0 && response->expectedContentLength > 0 &&
                response->expectedContentLength <= transfer.maximumBytes)
                transfer.body.reserve(static_cast<std::size_t>(response->expectedContentLength));
        }
    }
    if (transfer.fd >= 0) {
        size_t done = 0;
        // Loops because write may take only part of the chunk; a result of 0 or less marks the
        // write as failed and aborts the transfer.
        while (done < length) {
            const ssize_t n = ::write(transfer.fd, data + done, length - done);
            if (n <= 0) {
                transfer.writeFailed = true;
                return 0;
            }
            done += static_cast<size_t>(n);
        }
    } else {
        transfer.body.insert(transfer.body.end(), data, data + length);
    }
    transfer.written += static_cast<std::int64_t>(length);
    // Progress goes only to download tasks: the chunk length, the running total, and the announced
    // length, which is -1 when unknown.
    if (transfer.task->isDownload()) {
        curl_off_t expected = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        transfer.task->session_->reportProgress(transfer.task, static_cast<std::int64_t>(length),
                                                transfer.written, expected);
    }
    return length;
}

void CurlEngine::State::begin(const std::shared_ptr<URLSessionTask>& task) {
    auto transfer = std::make_unique<Transfer>();
    transfer->task = task;
    const auto& configuration = task->session_->configuration();
    // Set before the URL check; a non-HTTP URL finishes the task before any file or handle is
    // made.
    transfer->maximumBytes = configuration.maximumResponseBytes;
    if (!task->request_.url.isHTTP()) {
        task->finish(URLError::make(URLError::Code::unsupportedURL), {}, std::nullopt);
        return;
    }
    if (task->isDownload()) {
        std::string pattern = (foundation::paths::temporaryDirectory() / kDownloadFileTemplate).string();
        // mkstemp replaces the X's in `pattern` in place, so after the call `pattern` is the
        // created file's path.
        transfer->fd = ::mkstemp(pattern.data());
        if (transfer->fd < 0) {
            task->finish(URLError::make(URLError::Code::cannotWriteToFile), {}, std::nullopt);
            return;
        }
        transfer->file = pattern;
    }
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    // A positive request timeout wins over the session default. The value serves both as the
    // connect timeout and as the low-speed window: with idle 2.5 s the connect timeout is 2500 ms,
    // and the transfer aborts if speed stays under the byte rate (at least 1) for 3 s.
    const double idle = task->request_.timeoutInterval > 0 ? task->request_.timeoutInterval
                                                           : configuration.timeoutIntervalForRequest;
    const auto milliseconds = [](double seconds) { return static_cast<long>(std::ceil(seconds * 1000)); };
    curl_easy_setopt(easy, CURLOPT_URL, task->request_.url.absoluteString().c_str());
    // Redirects are held to http and https as well, and are capped by the configured count.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(configuration.maximumRedirects));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals, which a worker thread in a larger process must not
    // receive.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(idle));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(std::max<std::int64_t>(1, configuration.minimumBytesPerSecond)));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(idle))));
    // The whole-transfer limit applies only when it is positive; otherwise only the connect and
    // low-speed limits bound the transfer.
    if (configuration.timeoutIntervalForResource > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(configuration.timeoutIntervalForResource));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(configuration.maximumResponseBytes));
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, task->request_.httpMethod.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quorbel");
    for (const auto& [name, value] : task->request_.allHTTPHeaderFields)
        transfer->headers = curl_slist_append(transfer->headers, (name + ": " + value).c_str());
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_multi_add_handle(multi, easy);
    // Moving the unique_ptr into the map does not move the Transfer, so the pointers given to
    // libcurl above stay valid.
    active.emplace(task.get(), std::move(transfer));
}

void CurlEngine::State::end(Transfer& transfer, std::optional<URLError> error) {
    // The handle is removed from the multi handle before cleanup, as libcurl requires.
    curl_multi_remove_handle(multi, transfer.easy);
    // A transfer with no body never went through onWrite, so its response (an empty body or a bare
    // status) is read here.
    if (!transfer.headSeen)
        if (auto response = responseOf(transfer.easy))
            transfer.task->setResponse(*response);
    curl_easy_cleanup(transfer.easy);
    curl_slist_free_all(transfer.headers);
    std::optional<std::filesystem::path> file;
    // A failed download deletes its temporary file; a successful one passes the path to the task,
    // which then owns the file.
    if (transfer.fd >= 0) {
        ::close(transfer.fd);
        if (error)
            ::unlink(transfer.file.c_str());
        else
            file = transfer.file;
    }
    // The task and body are taken out before erase, because erase destroys the Transfer that
    // `transfer` refers to; finish runs last, with `active` already updated.
    auto task = transfer.task;
    Data body = std::move(transfer.body);
    active.erase(task.get());
    task->finish(error, std::move(body), file);
}

void CurlEngine::State::collectFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* transfer = nullptr;
        // Reads back the Transfer pointer that begin stored with CURLOPT_PRIVATE.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (!transfer)
            continue;
        const CURLcode result = message->data.result;
        std::optional<URLError> error;
        if (result != CURLE_OK)
            error = URLError::make(codeFor(result, *transfer));
        end(*transfer, error);
    }
}

} // namespace quorbel::net
