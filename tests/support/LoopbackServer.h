#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorbel::testing {

// An HTTP server on 127.0.0.1 at a free port, running on its own threads for the life of the object. Tests
// register answers by path (GET only) and point the app's settings at url(path). Every connection is
// closed after one answer, so stopping never waits for an idle client.
//
// Canned answers cover what the network code must survive: bodies with and without a length, error pages,
// slow trickles and bodies that stall until released (or until the server stops).
class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;
    // baseURL() + path (path starts with '/').
    std::string url(const std::string& path) const;

    // Registers (or replaces) the answer for `path`.
    void get(const std::string& path, Handler handler);

    // The bytes with status and type; without a length the body is sent chunked (the client sees no size).
    void serveBytes(const std::string& path, std::vector<std::uint8_t> bytes, const std::string& contentType,
                    int status = 200, bool withLength = true);
    void serveText(const std::string& path, const std::string& text, const std::string& contentType,
                   int status = 200);
    // The bytes in pieces of `chunkSize` with `delayMs` between them.
    void serveTrickle(const std::string& path, std::vector<std::uint8_t> bytes, std::size_t chunkSize,
                      int delayMs, bool withLength = true);
    // Declares `declaredLength`, sends `firstBytes`, then sends nothing until releaseStalls() or the server
    // stops.
    void serveStalled(const std::string& path, std::size_t declaredLength,
                      std::vector<std::uint8_t> firstBytes);
    // Answers after `delayMs` (then like serveText).
    void serveDelayedText(const std::string& path, const std::string& text, const std::string& contentType,
                          int delayMs, int status = 200);
    void serveRedirect(const std::string& path, const std::string& location, int status = 302);

    void releaseStalls();
    // Requests answered or being answered for `path`, and the query parameters (decoded) of the last one.
    int requestCount(const std::string& path) const;
    std::multimap<std::string, std::string> lastParams(const std::string& path) const;
    // The raw target (path and query, as sent) of the last request for `path`.
    std::string lastTarget(const std::string& path) const;

private:
    void record(const httplib::Request& request);
    // Sleeps up to `ms`, returning early (false) when the server stops.
    bool pause(int ms);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stallsReleased_ = false;
    std::map<std::string, std::shared_ptr<Handler>> handlers_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::multimap<std::string, std::string>> params_;
    std::map<std::string, std::string> targets_;
};

} // namespace quorbel::testing
