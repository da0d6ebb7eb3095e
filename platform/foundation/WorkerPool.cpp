#include "platform/foundation/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>

namespace quorbel::foundation {

WorkerPool& WorkerPool::shared() {
    // Never destroyed: detached workers may still be running when static objects are torn down.
    // A child made by fork() starts a pool of its own: the parent's workers do not exist there, and the
    // child waking them through the parent's condition variable would block forever.
    static std::atomic<WorkerPool*> pool = [] {
        pthread_atfork(nullptr, nullptr, [] { pool = new WorkerPool(); });
        return new WorkerPool();
    }();
    return *pool;
}

WorkerPool::WorkerPool()
    : minimumThreads_(std::max(4, static_cast<int>(std::thread::hardware_concurrency()))) {}

void WorkerPool::submit(DispatchQoS qos, std::function<void()> work) {
    int level =
        qos == DispatchQoS::unspecified ? static_cast<int>(DispatchQoS::default_) : static_cast<int>(qos);
    {
        std::lock_guard lock(mutex_);
        pending_[level].push_back(std::move(work));
        std::size_t waiting = 0;
        for (const auto& queue : pending_) {
            waiting += queue.size();
        }
        bool needThread = threads_ < minimumThreads_ ||
                          (static_cast<std::size_t>(idle_) < waiting && threads_ < maximumThreads);
        if (needThread) {
            startThread();
        }
    }
    condition_.notify_one();
}

void WorkerPool::startThread() {
    ++threads_;
    std::thread([this] { workerLoop(); }).detach();
}

void WorkerPool::workerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        std::function<void()> work;
        for (int level = qosLevels - 1; level >= 0; --level) {
            if (!pending_[level].empty()) {
                work = std::move(pending_[level].front());
                pending_[level].pop_front();
                break;
            }
        }
        if (!work) {
            ++idle_;
            condition_.wait(lock);
            --idle_;
            continue;
        }
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
}

} // namespace quorbel::foundation
