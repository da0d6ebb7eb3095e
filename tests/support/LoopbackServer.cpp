/*
 * Runs a cpp-httplib server on a loopback port in a background thread so tests can script HTTP
 * responses: whole bodies with or without a length, bodies trickled in chunks, bodies that stop
 * partway until released, delayed text and redirects. Each route registered through get records
 * every request's count, query parameters and target before running its handler, and tests read
 * these back afterwards. One mutex and one condition variable are shared by the recording maps,
 * the handler table and the waits in pause and serveStalled; the stopping and released flags let
 * the destructor wake any handler still waiting so the listening thread can be joined.
 */
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <stdexcept>

namespace quorbel::testing {

LoopbackServer::LoopbackServer() {
    // One request per connection, so each request opens a connection of its own; reads and writes
    // time out after 2 s.
    server_.set_keep_alive_max_count(1);
    server_.set_read_timeout(2, 0);
    server_.set_write_timeout(2, 0);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("loopback server: no port");
    // Listening runs on its own thread; the constructor then waits up to 5 s for it to start, so
    // requests made right after construction are not refused.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    // Handlers still inside pause or a stalled body are woken before stop(); otherwise the
    // listening thread could still be busy with them when it is joined.
    stopping_ = true;
    releaseStalls();
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string LoopbackServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::url(const std::string& path) const {
    return baseURL() + path;
}

void LoopbackServer::record(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    // Only the latest request's parameters and target are kept per path, while the count
    // accumulates.
    ++counts_[request.path];
    params_[request.path] = {request.params.begin(), request.params.end()};
    targets_[request.path] = request.target;
}

void LoopbackServer::get(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    // A path is registered with httplib only once; registering it again just swaps the stored
    // handler, which the route looks up on each request, so the newer handler serves later
    // requests.
    const bool known = handlers_.count(path) > 0;
    handlers_[path] = std::make_shared<Handler>(std::move(handler));
    if (known)
        return;
    server_.Get(path, [this, path](const httplib::Request& request, httplib::Response& response) {
        record(request);
        // The handler is copied out and run after the lock is released, because handlers that call
        // pause or serve a stalled body lock mutex_ themselves; the shared_ptr also keeps a
        // handler alive if it is replaced while running.
        std::shared_ptr<Handler> current;
        {
            std::lock_guard lock(mutex_);
            current = handlers_[path];
        }
        (*current)(request, response);
    });
}

bool LoopbackServer::pause(int ms) {
    std::unique_lock lock(mutex_);
    // Only stopping ends the wait early; releaseStalls wakes it too, but the predicate sends it
    // back to waiting. Returns true after the full delay, false once the server is stopping.
    released_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
    return !stopping_;
}

void LoopbackServer::serveBytes(const std::string& path, std::vector<std::uint8_t> bytes,
                                const std::string& contentType, int status, bool withLength) {
    get(path, [bytes = std::move(bytes), contentType, status, withLength](const httplib::Request&,
                                                                          httplib::Response& response) {
        response.status = status;
        // With a length the whole body goes out with a Content-Length header; otherwise it is sent
        // chunked.
        if (withLength) {
            response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(), contentType);
            return;
        }
        response.set_chunked_content_provider(contentType, [bytes](size_t offset, httplib::DataSink& sink) {
            // Writes everything left from offset in one go: for 10 bytes the first call writes all
            // 10 and the next, at offset 10, ends the body.
            if (offset < bytes.size())
                sink.write(reinterpret_cast<const char*>(bytes.data()) + offset, bytes.size() - offset);
            else
                sink.done();
            return true;
        });
    });
}

void LoopbackServer::serveText(const std::string& path, const std::string& text,
                               const std::string& contentType, int status) {
    serveBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()), contentType, status);
}

void LoopbackServer::serveTrickle(const std::string& path, std::vector<std::uint8_t> bytes,
                                  std::size_t chunkSize, int delayMs, bool withLength) {
    get(path, [this, bytes = std::move(bytes), chunkSize, delayMs, withLength](const httplib::Request&,
                                                                               httplib::Response& response) {
        auto provide = [this, bytes, chunkSize, delayMs](size_t offset, httplib::DataSink& sink) {
            if (offset >= bytes.size()) {
                sink.done();
                return true;
            }
            // The first chunk goes out at once and each later one after delayMs; returning false
            // abandons the response once the server is stopping. With 10 bytes, chunks of 4 and
            // 100 ms, the writes are 4, 4 and 2 bytes, about 200 ms in all.
            if (offset > 0 && !pause(delayMs))
                return false;
            const size_t n = std::min(chunkSize, bytes.size() - offset);
            sink.write(reinterpret_cast<const char*>(bytes.data()) + offset, n);
            return true;
        };
        if (withLength) {
            response.set_content_provider(
                bytes.size(), "application/octet-stream",
                [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
        } else {
            response.set_chunked_content_provider("application/octet-stream", provide);
        }
    });
}

void LoopbackServer::serveStalled(const std::string& path, std::size_t declaredLength,
                                  std::vector<std::uint8_t> firstBytes) {
    get(path, [this, declaredLength, firstBytes = std::move(firstBytes)](const httplib::Request&,
                                                                         httplib::Response& response) {
        response.set_content_provider(declaredLength, "application/octet-stream",
                                      [this, firstBytes](size_t offset, size_t, httplib::DataSink& sink) {
                                          // The first call sends firstBytes and the next, at the
                                          // offset just after them, waits; with firstBytes empty
                                          // the first call already waits.
                                          if (offset == 0 && !firstBytes.empty()) {
                                              sink.write(reinterpret_cast<const char*>(firstBytes.data()),
                                                         firstBytes.size());
                                              return true;
                                          }
                                          std::unique_lock lock(mutex_);
                                          // Waits in 20 ms steps until stalls are released, the
                                          // server stops, or the client can no longer be written
                                          // to, so a client that hangs up frees the server thread.
                                          while (!stallsReleased_ && !stopping_ && sink.is_writable())
                                              released_.wait_for(lock, std::chrono::milliseconds(20));
                                          return false; // end the connection without the rest of the body
                                      });
    });
}

void LoopbackServer::serveDelayedText(const std::string& path, const std::string& text,
                                      const std::string& contentType, int delayMs, int status) {
    get(path,
        [this, text, contentType, delayMs, status](const httplib::Request&, httplib::Response& response) {
            // The result of pause is ignored: when the server is stopping, the text is still sent,
            // just without the rest of the delay.
            pause(delayMs);
            response.status = status;
            response.set_content(text, contentType);
        });
}

void LoopbackServer::serveRedirect(const std::string& path, const std::string& location, int status) {
    get(path, [location, status](const httplib::Request&, httplib::Response& response) {
        // set_redirect puts location in the Location header and uses the given status.
        response.set_redirect(location, status);
    });
}

void LoopbackServer::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        // The flag is never cleared, so stalled routes requested afterwards no longer wait after
        // their first bytes.
        stallsReleased_ = true;
    }
    // Notified after the lock is released; waiters recheck the flags under the lock.
    released_.notify_all();
}

int LoopbackServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = counts_.find(path);
    // A path never requested counts as zero; the two lookups below likewise give an empty map or
    // string.
    return found == counts_.end() ? 0 : found->second;
}

std::multimap<std::string, std::string> LoopbackServer::lastParams(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = params_.find(path);
    return found == params_.end() ? std::multimap<std::string, std::string>{} : found->second;
}

std::string LoopbackServer::lastTarget(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = targets_.find(path);
    return found == targets_.end() ? std::string{} : found->second;
}

} // namespace quorbel::testing
