/*
 * Exercises URLSession against the fixture's loopback server: data tasks with completion handlers,
 * and download tasks whose reports go to a RecordingDelegate on the main queue. Most tests build a
 * session with mainSession, start a download, then turn the main run loop until completedCount
 * rises and check what was recorded. Together they cover report order, count and thread,
 * cancellation, schemes allowed across redirects, size and time limits, error text, and release of
 * the delegate after invalidation.
 */
#include "NetTestSupport.h"

#include <fstream>

namespace quorbel::net {
namespace {

using testing::NetTest;

// Writes down every report, checking each arrives on the main thread.
class RecordingDelegate : public URLSessionDelegate {
public:
    struct Progress {
        std::int64_t written, total, expected;
    };
    std::vector<Progress> progress;
    std::vector<std::uint8_t> downloaded;
    // Overwritten on each didFinishDownloadingTo call; finishedCount shows whether more than one
    // happened.
    bool fileExistedWhileReported = false;
    int finishedCount = 0;
    int completedCount = 0;
    // Holds the error of the latest completion only; completedCount is what reveals a duplicate
    // completion.
    std::optional<URLError> error;
    int invalidCount = 0;
    bool offMain = false;

    void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t written, std::int64_t total,
                      std::int64_t expected) override {
        // Only this report and didCompleteWithError record the thread; the |= keeps a single
        // off-main report from being cleared by later ones.
        offMain |= !foundation::DispatchQueue::isMainThread();
        progress.push_back({written, total, expected});
    }
    void didFinishDownloadingTo(URLSession&, URLSessionDownloadTask&,
                                const std::filesystem::path& location) override {
        ++finishedCount;
        // The file is checked and read inside the callback because the download test later expects
        // it to be gone once the callback returns.
        fileExistedWhileReported = std::filesystem::exists(location);
        std::ifstream file(location, std::ios::binary);
        downloaded.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        lastFile = location;
    }
    void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<URLError>& e) override {
        offMain |= !foundation::DispatchQueue::isMainThread();
        ++completedCount;
        error = e;
    }
    void didBecomeInvalid(URLSession&) override { ++invalidCount; }
    std::filesystem::path lastFile;
};

class URLSessionTests : public NetTest {
protected:
    std::shared_ptr<URLSession> mainSession(const std::shared_ptr<RecordingDelegate>& delegate,
                                            URLSessionConfiguration configuration = {}) {
        // The main queue as delegate queue means reports run only while the test turns the main
        // run loop through runUntil or settle.
        return URLSession::make(configuration, delegate, foundation::DispatchQueue::main());
    }
    std::shared_ptr<URLSessionDownloadTask> startDownload(const std::shared_ptr<URLSession>& session,
                                                          const std::string& path) {
        auto task = session->downloadTask(*URL::make(server_.url(path)));
        // The task is returned so a test can cancel it or query its state.
        task->resume();
        return task;
    }
};

TEST_F(URLSessionTests, DataTaskDeliversBodyAndStatusOffTheMainThread) {
    server_.serveText("/ok", "hello", "text/plain");
    server_.serveText("/missing", "<html>not found</html>", "text/html", 404);
    struct Result {
        std::optional<Data> data;
        std::optional<HTTPURLResponse> response;
        std::optional<URLError> error;
        bool onMain = true;
        bool done = false;
    };
    for (const auto& [path, status, body] :
         {std::tuple{"/ok", 200, "hello"}, std::tuple{"/missing", 404, "<html>not found</html>"}}) {
        // Held in a shared_ptr that the handler copies, so the result stays valid even if the
        // handler runs after this iteration's wait has given up.
        auto result = std::make_shared<Result>();
        URLSession::shared()
            ->dataTask(*URL::make(server_.url(path)),
                       [result](const auto& data, const auto& response, const auto& error) {
                           *result = {data, response, error, foundation::DispatchQueue::isMainThread(), true};
                       })
            ->resume();
        // The handler is expected off the main thread, so the test polls with short sleeps rather
        // than turning the main run loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!result->done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(result->done) << path;
        EXPECT_FALSE(result->onMain);
        // A 404 is still a completed HTTP exchange: no error, and the body and status are
        // delivered.
        EXPECT_FALSE(result->error);
        ASSERT_TRUE(result->response);
        EXPECT_EQ(result->response->statusCode, status);
        ASSERT_TRUE(result->data);
        EXPECT_EQ(std::string(result->data->begin(), result->data->end()), body);
    }
}

TEST_F(URLSessionTests, DownloadReportsProgressThenFileThenCompletionOnceOnMain) {
    const std::vector<std::uint8_t> body(100'000, 7);
    // The same 100'000-byte body is served with and without a declared length; expected is 100'000
    // or -1 to match.
    server_.serveTrickle("/sized", body, 25'000, 5, true);
    server_.serveTrickle("/unsized", body, 25'000, 5, false);
    for (const auto& [path, expected] :
         {std::pair{"/sized", std::int64_t{100'000}}, std::pair{"/unsized", std::int64_t{-1}}}) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = mainSession(delegate);
        startDownload(session, path);
        ASSERT_TRUE(runUntil([&] { return delegate->completedCount > 0; })) << path;
        // A short settle lets any late duplicate report arrive before the counts are compared with
        // one.
        settle(0.1);
        EXPECT_FALSE(delegate->offMain);
        EXPECT_EQ(delegate->completedCount, 1);
        EXPECT_FALSE(delegate->error);
        EXPECT_EQ(delegate->finishedCount, 1);
        EXPECT_TRUE(delegate->fileExistedWhileReported);
        EXPECT_FALSE(std::filesystem::exists(delegate->lastFile))
            << "the temporary file is removed afterwards";
        EXPECT_EQ(delegate->downloaded, body);
        ASSERT_FALSE(delegate->progress.empty());
        // Even without a declared length, the final total written equals the body size.
        EXPECT_EQ(delegate->progress.back().total, 100'000);
        for (const auto& p : delegate->progress)
            EXPECT_EQ(p.expected, expected) << path;
    }
}

TEST_F(URLSessionTests, CancelOnAStalledBodyEndsAtOnceWithOneCancelledError) {
    server_.serveStalled("/stall", 1'000'000, std::vector<std::uint8_t>(1000, 1));
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = mainSession(delegate);
    auto task = startDownload(session, "/stall");
    // Waiting for the first progress report makes sure the body has begun arriving before the
    // cancel.
    ASSERT_TRUE(runUntil([&] { return !delegate->progress.empty(); }));
    const auto before = std::chrono::steady_clock::now();
    task->cancel();
    // A second cancel must not produce a second completion or change the error.
    task->cancel();
    ASSERT_TRUE(runUntil([&] { return delegate->completedCount > 0; }, 5));
    // Finishing within two seconds shows the cancel does not wait on the stalled body.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    settle();
    EXPECT_EQ(delegate->completedCount, 1);
    EXPECT_EQ(delegate->finishedCount, 0);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, URLError::Code::cancelled);
    EXPECT_EQ(task->state(), URLSessionTaskState::completed);
}

TEST_F(URLSessionTests, OnlyHttpIsFetchedEvenAfterARedirect) {
    // A redirect from an http address to a file address must still be refused.
    server_.serveRedirect("/to-file", "file:///etc/passwd");
    server_.serveRedirect("/to-http", "/target");
    server_.serveText("/target", "here", "text/plain");
    struct Case {
        std::string url;
        std::optional<URLError::Code> error;
    } cases[] = {
        {server_.url("/to-file"), URLError::Code::unsupportedURL},
        {"file:///etc/passwd", URLError::Code::unsupportedURL},
        {"ftp://127.0.0.1/x", URLError::Code::unsupportedURL},
        {server_.url("/to-http"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = mainSession(delegate);
        session->downloadTask(*URL::make(c.url))->resume();
        ASSERT_TRUE(runUntil([&] { return delegate->completedCount > 0; })) << c.url;
        // Comparing optional codes lets the no-error case match std::nullopt directly.
        EXPECT_EQ(delegate->error ? std::optional(delegate->error->code) : std::nullopt, c.error) << c.url;
        // A refused scheme ends with no file; the relative redirect to /target downloads once.
        EXPECT_EQ(delegate->finishedCount, c.error ? 0 : 1) << c.url;
    }
}

TEST_F(URLSessionTests, BodiesPastTheLimitFailWithOrWithoutALength) {
    URLSessionConfiguration configuration;
    // 10'000 bytes against a 50'000-byte body, so both the declared-length and the unsized
    // response must be cut off.
    configuration.maximumResponseBytes = 10'000;
    const std::vector<std::uint8_t> body(50'000, 3);
    server_.serveBytes("/big", body, "application/octet-stream", 200, true);
    server_.serveBytes("/big-chunked", body, "application/octet-stream", 200, false);
    for (const char* path : {"/big", "/big-chunked"}) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = mainSession(delegate, configuration);
        startDownload(session, path);
        ASSERT_TRUE(runUntil([&] { return delegate->completedCount > 0; })) << path;
        ASSERT_TRUE(delegate->error) << path;
        EXPECT_EQ(delegate->error->code, URLError::Code::dataLengthExceedsMaximum) << path;
    }
}

TEST_F(URLSessionTests, ServersThatDripOrDragEndAtTheTimeLimits) {
    // Thirty-two bytes a second are as good as silence; a steady fast body still ends at the limit on the
    // whole.
    server_.serveTrickle("/drip", std::vector<std::uint8_t>(4000, 1), 8, 250);
    // 800'000 bytes in 8'000-byte pieces every 50 ms is 100 pieces, about five seconds, well past
    // the one-second resource limit set below.
    server_.serveTrickle("/drag", std::vector<std::uint8_t>(800'000, 2), 8'000, 50);
    URLSessionConfiguration drip;
    drip.timeoutIntervalForRequest = 1;
    // At 32 bytes a second the 4000-byte drip would take 125 seconds, far under the
    // 1024-bytes-a-second floor, so it must end long before that.
    drip.minimumBytesPerSecond = 1024;
    URLSessionConfiguration drag;
    drag.timeoutIntervalForResource = 1;
    for (const auto& [path, configuration] : {std::pair{"/drip", drip}, std::pair{"/drag", drag}}) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = mainSession(delegate, configuration);
        const auto before = std::chrono::steady_clock::now();
        startDownload(session, path);
        ASSERT_TRUE(runUntil([&] { return delegate->completedCount > 0; }, 30)) << path;
        // Six seconds leaves room for the one-second limits plus slow test machines, yet is far
        // short of the drip's full time.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(6)) << path;
        ASSERT_TRUE(delegate->error) << path;
        EXPECT_EQ(delegate->error->code, URLError::Code::timedOut) << path;
        EXPECT_EQ(delegate->finishedCount, 0) << path;
    }
}

TEST_F(URLSessionTests, RefusedConnectionIsAnErrorWithoutTheAddress) {
    int freePort = 0;
    {
        quorbel::testing::LoopbackServer closed;
        // The server is destroyed at the end of this block, so its port is expected to refuse the
        // connection.
        freePort = closed.port();
    }
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = mainSession(delegate);
    // The query carries a marker that the error's description must not repeat.
    const std::string url = "http://127.0.0.1:" + std::to_string(freePort) + "/api/?key=SECRETKEY";
    session->downloadTask(*URL::make(url))->resume();
    ASSERT_TRUE(runUntil([&] { return delegate->completedCount > 0; }));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, URLError::Code::cannotConnectToHost);
    EXPECT_EQ(delegate->error->localizedDescription().find("SECRETKEY"), std::string::npos);
}

TEST_F(URLSessionTests, InvalidatedSessionLetsItsDelegateGoAfterTheLastReport) {
    server_.serveText("/ok", "x", "text/plain");
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    auto session = mainSession(delegate);
    startDownload(session, "/ok");
    // The task already started is allowed to finish; new tasks are refused from here on.
    session->finishTasksAndInvalidate();
    EXPECT_FALSE(session->downloadTask(*URL::make(server_.url("/ok"))));
    // The test drops its own reference so that only the session can keep the delegate alive.
    delegate.reset();
    // The weak pointer expires only once the session has released the delegate after its last
    // report.
    ASSERT_TRUE(runUntil([&] { return weakDelegate.expired(); }));
    EXPECT_FALSE(session->delegate());
}

} // namespace
} // namespace quorbel::net
