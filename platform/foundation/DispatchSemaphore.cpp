#include "platform/foundation/DispatchSemaphore.h"

namespace quorbel::foundation {

DispatchSemaphore::DispatchSemaphore(long value) : value_(value) {}

void DispatchSemaphore::signal() {
    // Notify while holding the lock: a waiter that wakes may destroy the semaphore as soon as it returns.
    std::lock_guard lock(mutex_);
    ++value_;
    condition_.notify_one();
}

void DispatchSemaphore::wait() {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [this] { return value_ > 0; });
    --value_;
}

DispatchTimeoutResult DispatchSemaphore::wait(Duration timeout) {
    std::unique_lock lock(mutex_);
    if (!condition_.wait_for(lock, timeout, [this] { return value_ > 0; })) {
        return DispatchTimeoutResult::timedOut;
    }
    --value_;
    return DispatchTimeoutResult::success;
}

DispatchTimeoutResult DispatchSemaphore::wait(double timeoutSeconds) {
    return wait(durationFromSeconds(timeoutSeconds));
}

} // namespace quorbel::foundation
