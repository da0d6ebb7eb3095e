#include "platform/foundation/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>

namespace quorbel::foundation {

namespace {
std::atomic<WorkerPool*> processPool{nullptr};
std::once_flag processPoolMade;
} // namespace

WorkerPool& WorkerPool::shared() {
    // Never destroyed: detached workers may still be running when static objects are torn down.
    // A child made by fork() starts a pool of its own: the parent's workers do not exist there, and the
    // child waking them through the parent's condition variable would block forever.
    std::call_once(processPoolMade, [] {
        processPool = new WorkerPool();
        pthread_atfork(nullptr, nullptr, [] { processPool = new WorkerPool(); });
    });
    return *processPool;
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
