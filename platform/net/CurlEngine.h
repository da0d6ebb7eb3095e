#pragma once

#include <memory>

namespace quorbel::net {

class URLSessionTask;

// The one worker thread that runs every transfer through libcurl's multi interface. Made on first use and
// kept for the life of the process. Internal to the network layer.
class CurlEngine {
public:
    static CurlEngine& shared();

    // Starts the task's transfer; the task is finished (once) from the worker thread.
    void start(const std::shared_ptr<URLSessionTask>& task);
    // Ends the task's transfer at once with a cancelled error; a task that never started is finished too.
    void cancel(const std::shared_ptr<URLSessionTask>& task);

    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

private:
    CurlEngine();
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace quorbel::net
