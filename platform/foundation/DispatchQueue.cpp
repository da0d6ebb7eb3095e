/*
 * Implements the three queue kinds behind DispatchQueue. The main queue posts to the main RunLoop,
 * five global queues submit to the shared WorkerPool by QoS, and each serial queue runs its tasks
 * in order on one lazily started thread. A thread-local pointer, set around each task by
 * CurrentQueueScope, tells isCurrent and currentLabel which queue the thread is serving. sync goes
 * through syncWork, which either runs the work in place or posts it and blocks in runAndWait.
 * Delayed work on non-main queues waits in one DelayedWorkThread heap until its deadline and is
 * then handed to the queue's async.
 */
#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <pthread.h>
#include <queue>
#include <thread>
#include <unistd.h>

namespace quorbel::foundation {

namespace {

// Null while the thread runs no scoped task. Main-queue tasks never set it, so the main queue is
// recognised by thread instead.
thread_local const DispatchQueue* currentQueue = nullptr;

// Marks the calling thread as running a task of `queue` for the guard's lifetime.
class CurrentQueueScope {
public:
    // Saving the previous value allows nesting. A sync onto a global queue from inside a serial
    // task marks the global queue, then restores the serial one.
    explicit CurrentQueueScope(const DispatchQueue* queue) : previous_(currentQueue) { currentQueue = queue; }
    ~CurrentQueueScope() { currentQueue = previous_; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

private:
    const DispatchQueue* previous_;
};

// Runs a copy of `work` elsewhere and waits for it; exceptions travel back to the waiting caller.
void runAndWait(const std::function<void(std::function<void()>)>& submit, const DispatchQueue::Work& work) {
    std::promise<void> done;
    auto finished = done.get_future();
    // The references stay valid because the caller blocks in get() until the task has set the
    // promise.
    submit([&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    // Rethrows here any exception the work threw on the other thread.
    finished.get();
}

// One thread that queues delayed work on non-main queues when its (real-time) deadline passes.
class DelayedWorkThread {
public:
    static DelayedWorkThread& shared() {
        // As the worker pool: a forked child gets its own, with a thread of its own.
        static std::atomic<DelayedWorkThread*> instance = [] {
            // In a forked child, the parent's delayed-work thread does not exist, so the child
            // handler replaces the instance with a fresh one. The old instance is never deleted.
            pthread_atfork(nullptr, nullptr, [] { instance = new DelayedWorkThread(); });
            return new DelayedWorkThread();
        }();
        return *instance;
    }

    void schedule(std::chrono::steady_clock::time_point deadline, std::shared_ptr<DispatchQueue> queue,
                  DispatchQueue::Work work) {
        {
            std::lock_guard lock(mutex_);
            // The increasing sequence number breaks ties between equal deadlines, so those entries
            // run in the order they were scheduled.
            entries_.push(Entry{deadline, sequence_++, std::move(queue), std::move(work)});
            if (!thread_.joinable()) {
                // The thread starts on the first schedule and then loops for the life of the
                // process.
                thread_ = std::thread([this] { loop(); });
            }
        }
        condition_.notify_one();
    }

private:
    struct Entry {
        std::chrono::steady_clock::time_point deadline;
        std::uint64_t sequence;
        std::shared_ptr<DispatchQueue> queue;
        DispatchQueue::Work work;
        bool operator>(const Entry& other) const {
            // Paired with std::greater, this makes entries_ a min-heap: top() is the earliest
            // deadline and, among equal deadlines, the earliest scheduled.
            return deadline > other.deadline || (deadline == other.deadline && sequence > other.sequence);
        }
    };

    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            if (entries_.empty()) {
                condition_.wait(lock);
                continue;
            }
            auto deadline = entries_.top().deadline;
            if (std::chrono::steady_clock::now() < deadline) {
                // The loop re-checks after waking, because a newly scheduled earlier entry or a
                // spurious wakeup may end the wait before this deadline.
                condition_.wait_until(lock, deadline);
                continue;
            }
            Entry entry = entries_.top();
            entries_.pop();
            // The mutex is released before async, so the target queue's locking and any schedule
            // call made meanwhile cannot block on it.
            lock.unlock();
            entry.queue->async(std::move(entry.work));
            // Drops the work and the queue reference before relocking, so their destructors never
            // run under mutex_.
            entry = {};
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable condition_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> entries_;
    std::uint64_t sequence_ = 0;
    std::thread thread_;
};

class MainQueue final : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("main", DispatchQoS::userInteractive, Kind::main) {}

    void async(Work work) override { RunLoop::main().enqueue(std::move(work)); }

protected:
    void syncWork(const Work& work) override {
        if (isMainThread()) {
            // Waiting for the main thread from the main thread could never end: run it in place.
            work();
            return;
        }
        runAndWait([](std::function<void()> task) { RunLoop::main().enqueue(std::move(task)); }, work);
    }

    void asyncAfterDelay(Duration delay, Work work) override {
        auto& loop = RunLoop::main();
        // The deadline is on the run loop's clock, which tests may replace, rather than real time.
        loop.enqueueAt(loop.now() + delay, std::move(work));
    }
};

class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue(std::string label, DispatchQoS qos)
        : DispatchQueue(std::move(label), qos, Kind::concurrent) {}

    void async(Work work) override {
        // Capturing the raw `this` relies on the global queues never being destroyed.
        WorkerPool::shared().submit(qos(), [this, work = std::move(work)] {
            CurrentQueueScope scope(this);
            work();
        });
    }

protected:
    void syncWork(const Work& work) override {
        // Marks this queue current while the work runs on the caller's thread, so isCurrent() is
        // true inside it.
        CurrentQueueScope scope(this);
        work();
    }
};

// A serial queue runs its tasks in order on a thread of its own, so a task that waits (for the main
// thread, a semaphore, another queue) never starves other queues.
class SerialQueue final : public DispatchQueue {
public:
    SerialQueue(std::string label, DispatchQoS qos)
        : DispatchQueue(std::move(label), qos, Kind::serial), worker_(std::make_shared<Worker>()) {
        // A raw back-pointer, read by the worker only while closing is false.
        worker_->queue = this;
    }

    ~SerialQueue() override {
        // Setting closing under the worker's mutex means run() either sees it before its next task
        // or is woken by the notify.
        std::unique_lock lock(worker_->mutex);
        worker_->closing = true;
        worker_->condition.notify_all();
        if (worker_->thread.joinable()) {
            // The worker finishes what was queued, then exits on its own; it holds its shared state.
            worker_->thread.detach();
        }
    }

    void async(Work work) override {
        {
            std::lock_guard lock(worker_->mutex);
            worker_->tasks.push_back(std::move(work));
            if (!worker_->thread.joinable()) {
                // The thread owns a shared_ptr to the Worker, so its state outlives the
                // SerialQueue.
                worker_->thread = std::thread([worker = worker_] { worker->run(); });
            }
        }
        worker_->condition.notify_one();
    }

protected:
    void syncWork(const Work& work) override {
        // Waiting on itself would never return, so this queue's own task aborts instead.
        if (isCurrent()) {
            std::fprintf(stderr,
                         "DispatchQueue \"%s\": sync onto the queue running the caller would deadlock\n",
                         label().c_str());
            std::abort();
        }
        // Posting through async puts the work behind everything already queued; runAndWait then
        // blocks until it has run.
        runAndWait([this](std::function<void()> task) { async(std::move(task)); }, work);
    }

private:
    struct Worker {
        std::mutex mutex;
        std::condition_variable condition;
        std::deque<Work> tasks;
        std::thread thread;
        bool closing = false;
        const DispatchQueue* queue = nullptr;

        void run() {
            std::unique_lock lock(mutex);
            while (true) {
                condition.wait(lock, [this] { return closing || !tasks.empty(); });
                // The wait returns on tasks or on closing, and pending tasks are drained before
                // run() exits.
                if (tasks.empty()) {
                    return; // closing and drained
                }
                Work task = std::move(tasks.front());
                tasks.pop_front();
                // After closing the queue object is gone: tasks then run without a current queue.
                const DispatchQueue* owner = closing ? nullptr : queue;
                lock.unlock();
                {
                    CurrentQueueScope scope(owner);
                    task();
                    // Destroying the task before relocking keeps its captured objects from being
                    // destroyed while the mutex is held. A destructor that posts to this queue
                    // would otherwise lock a mutex the thread already holds.
                    task = nullptr;
                }
                lock.lock();
            }
        }
    };
    std::shared_ptr<Worker> worker_;
};

} // namespace

DispatchTime DispatchTime::now() {
    // Takes its time from the main run loop's clock, so DispatchTime follows the same clock the
    // main queue's delays use.
    return DispatchTime{static_cast<std::uint64_t>(RunLoop::main().now().count())};
}

DispatchTime DispatchTime::operator+(double seconds) const {
    return *this + durationFromSeconds(seconds);
}

DispatchTime DispatchTime::operator+(Duration duration) const {
    auto sum = static_cast<std::int64_t>(uptimeNanoseconds) + duration.count();
    // Clamped at zero, so a negative duration larger than the current uptime gives time 0 instead
    // of wrapping around.
    return DispatchTime{static_cast<std::uint64_t>(sum < 0 ? 0 : sum)};
}

DispatchQueue::DispatchQueue(std::string label, DispatchQoS qos, Kind kind)
    : label_(std::move(label)), qos_(qos), kind_(kind) {}

// The shared queues are never destroyed, like the run loop and the worker pool behind them: GPU completion
// handlers and workers may still post to them while static objects are torn down at exit.
std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // A heap-allocated shared_ptr that is never freed, so the main queue survives static
    // destruction.
    static const auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(DispatchQoS qos) {
    static const auto* queues = new std::shared_ptr<DispatchQueue>[5] {
        std::make_shared<GlobalQueue>("global.background", DispatchQoS::background),
            std::make_shared<GlobalQueue>("global.utility", DispatchQoS::utility),
            std::make_shared<GlobalQueue>("global.default", DispatchQoS::default_),
            std::make_shared<GlobalQueue>("global.userInitiated", DispatchQoS::userInitiated),
            std::make_shared<GlobalQueue>("global.userInteractive", DispatchQoS::userInteractive),
    };
    if (qos == DispatchQoS::unspecified) {
        qos = DispatchQoS::default_;
    }
    // The array follows the enum order from background (0) to userInteractive (4). Mapping
    // unspecified (5) to default_ keeps the index inside the five entries.
    return queues[static_cast<int>(qos)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, DispatchQoS qos) {
    return std::make_shared<SerialQueue>(std::move(label), qos);
}

void DispatchQueue::asyncAfter(double delaySeconds, Work work) {
    asyncAfterDelay(durationFromSeconds(delaySeconds), std::move(work));
}

void DispatchQueue::asyncAfter(DispatchTime deadline, Work work) {
    // Signed arithmetic gives a negative delay for a deadline already past, and asyncAfterDelay
    // then handles it.
    auto delay = static_cast<std::int64_t>(deadline.uptimeNanoseconds) -
                 static_cast<std::int64_t>(DispatchTime::now().uptimeNanoseconds);
    asyncAfterDelay(Duration(delay), std::move(work));
}

void DispatchQueue::asyncAfterDelay(Duration delay, Work work) {
    // A delay of zero or less skips the delay thread and posts at once.
    if (delay <= Duration::zero()) {
        async(std::move(work));
        return;
    }
    // shared_from_this keeps the queue alive until its deadline passes. It requires the queue to
    // be owned by a shared_ptr, as makeSerial and global provide.
    DelayedWorkThread::shared().schedule(std::chrono::steady_clock::now() + delay, shared_from_this(),
                                         std::move(work));
}

bool DispatchQueue::isCurrent() const {
    if (isMain()) {
        // Main-queue tasks run on the run loop without a CurrentQueueScope, so being on the main
        // thread is the test.
        return isMainThread();
    }
    return currentQueue == this;
}

bool DispatchQueue::isMainThread() {
    // On Linux, the main thread's thread id equals the process id.
    return gettid() == getpid();
}

std::string DispatchQueue::currentLabel() {
    if (currentQueue != nullptr) {
        return currentQueue->label();
    }
    // On the main thread outside any scoped task this gives "main"; on any other thread it gives
    // "".
    return isMainThread() ? main()->label() : std::string();
}

} // namespace quorbel::foundation
