/*
 * Declares a counting semaphore: wait blocks until the count is positive and then takes one, and
 * the timed waits report success or timeout.
 */
#pragma once

#include "platform/foundation/Clock.h"

#include <condition_variable>
#include <mutex>

namespace quorbel::foundation {

enum class DispatchTimeoutResult { success, timedOut };

// A counting semaphore. Timeouts are real time.
class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0);

    void signal();
    void wait();
    DispatchTimeoutResult wait(Duration timeout);
    DispatchTimeoutResult wait(double timeoutSeconds);

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    // A negative start value needs that many extra signals before any wait returns.
    long value_;
};

} // namespace quorbel::foundation
