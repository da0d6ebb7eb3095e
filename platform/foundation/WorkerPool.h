#pragma once

#include "platform/foundation/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace quorbel::foundation {

// The one thread pool behind every global queue. Takes work of a higher QoS first, FIFO within a QoS.
// It starts with one thread per core and adds threads (up to a limit) when work waits while every thread
// is busy, so tasks that block waiting for other pool work do not starve it.
class WorkerPool {
public:
    static WorkerPool& shared();

    void submit(DispatchQoS qos, std::function<void()> work);

private:
    WorkerPool();
    void startThread();
    void workerLoop();

    static constexpr int qosLevels = 5;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::deque<std::function<void()>> pending_[qosLevels];
    int threads_ = 0;
    int idle_ = 0;
    int minimumThreads_;
    static constexpr int maximumThreads = 64;
};

} // namespace quorbel::foundation
