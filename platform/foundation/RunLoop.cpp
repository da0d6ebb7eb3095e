/*
 * Runs a thread's event loop. Tasks, delayed tasks, timers, display links and end-of-turn
 * observers live in one State guarded by a mutex. Each runOnce turn waits for work and pumps
 * platform events. It then handles, in order, due delayed tasks (moved onto the task queue), due
 * timers, due frames, queued tasks and end-of-turn observers. Callbacks run from copies with the
 * mutex released, so they may add or remove work. With a virtual clock, runFor advances time from
 * deadline to deadline.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace quorbel::foundation {

namespace {

// Longest real-time sleep between predicate checks, so runUntil sees flags set by other threads.
constexpr Duration pollSlice = std::chrono::milliseconds(5);
// A turn that keeps finding new due work (a task re-queueing itself) must not hang runUntilIdle forever.
constexpr int maxIdleDrainTurns = 100000;

struct DelayedTask {
    ClockTime deadline;
    // The sequence breaks ties between equal deadlines, so tasks due at the same time run in the
    // order they were queued.
    std::uint64_t sequence;
    RunLoop::Task task;
};

struct EndOfTurnObserver {
    RunLoop::ObserverID id;
    std::function<void()> callback;
    // This flag is read without the mutex while observers are called, so an observer removed by an
    // earlier one in the same turn is not called.
    std::atomic<bool> removed{false};
};

} // namespace

struct RunLoop::State {
    mutable std::mutex mutex;
    std::condition_variable wake;
    // The flag is set by wakeUp, so a wake that arrives before waitForWork starts waiting is not
    // lost.
    bool wakeRequested = false;

    std::shared_ptr<Clock> clock = SystemClock::shared();
    std::shared_ptr<EventPump> pump;
    std::deque<Task> tasks;
    std::vector<DelayedTask> delayed; // kept sorted by (deadline, sequence)
    std::uint64_t nextSequence = 0;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<DisplayLink>> links;
    // This is the screen's frames per second, used by each link whose preferred rate is 0 or not
    // below it; setScreenRefreshRate ignores values that are not positive.
    double refreshRate = 60.0;
    std::vector<std::shared_ptr<EndOfTurnObserver>> observers;
    ObserverID nextObserverID = 1;

    std::atomic<bool> stopRequested{false};
    // This counts the run() calls currently active on this loop, nested ones included; isRunning
    // and the frame-skipping check read it.
    std::atomic<int> runDepth{0};
    std::atomic<std::uint64_t> turns{0};
};

RunLoop& RunLoop::main() {
    // Never destroyed: tasks and timers may still hold objects at exit whose destructors use the loop.
    static auto* loop = new RunLoop();
    return *loop;
}

RunLoop::RunLoop() : state_(std::make_unique<State>()) {}

std::shared_ptr<Clock> RunLoop::clock() const {
    std::lock_guard lock(state_->mutex);
    return state_->clock;
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    {
        std::lock_guard lock(state_->mutex);
        // A null clock falls back to the system clock. The wake makes a waiting loop recompute its
        // wait with the new clock.
        state_->clock = clock ? std::move(clock) : SystemClock::shared();
    }
    wakeUp();
}

ClockTime RunLoop::now() const {
    return clock()->now();
}

void RunLoop::setEventPump(std::shared_ptr<EventPump> pump) {
    std::lock_guard lock(state_->mutex);
    state_->pump = std::move(pump);
}

void RunLoop::enqueue(Task task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    wakeUp();
}

void RunLoop::enqueueAt(ClockTime deadline, Task task) {
    {
        std::lock_guard lock(state_->mutex);
        DelayedTask entry{deadline, state_->nextSequence++, std::move(task)};
        // upper_bound with the (deadline, sequence) order keeps delayed sorted. Because the
        // sequence only grows, a new entry lands after every entry with the same deadline.
        auto position = std::upper_bound(state_->delayed.begin(), state_->delayed.end(), entry,
                                         [](const DelayedTask& a, const DelayedTask& b) {
                                             return a.deadline < b.deadline ||
                                                    (a.deadline == b.deadline && a.sequence < b.sequence);
                                         });
        state_->delayed.insert(position, std::move(entry));
    }
    wakeUp();
}

std::size_t RunLoop::pendingTaskCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->tasks.size() + state_->delayed.size();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer || !timer->isValid()) {
        return;
    }
    auto now = this->now();
    // Adding a timer again re-arms it a full interval from now, but the find below keeps it in the
    // list only once.
    timer->fireTime_ = now + durationFromSeconds(timer->interval_);
    {
        std::lock_guard lock(state_->mutex);
        if (std::find(state_->timers.begin(), state_->timers.end(), timer) == state_->timers.end()) {
            state_->timers.push_back(timer);
        }
    }
    wakeUp();
}

void RunLoop::addDisplayLink(const std::shared_ptr<DisplayLink>& link) {
    if (!link || !link->isValid()) {
        return;
    }
    // The flag is cleared so the next turn starts this link's frames at that turn's time instead
    // of at an old nextFrame_.
    link->scheduled_ = false;
    {
        std::lock_guard lock(state_->mutex);
        if (std::find(state_->links.begin(), state_->links.end(), link) == state_->links.end()) {
            state_->links.push_back(link);
        }
    }
    wakeUp();
}

double RunLoop::screenRefreshRate() const {
    std::lock_guard lock(state_->mutex);
    return state_->refreshRate;
}

void RunLoop::setScreenRefreshRate(double framesPerSecond) {
    if (framesPerSecond > 0) {
        std::lock_guard lock(state_->mutex);
        state_->refreshRate = framesPerSecond;
    }
}

RunLoop::ObserverID RunLoop::addEndOfTurnObserver(std::function<void()> observer) {
    std::lock_guard lock(state_->mutex);
    auto entry = std::make_shared<EndOfTurnObserver>();
    entry->id = state_->nextObserverID++;
    entry->callback = std::move(observer);
    state_->observers.push_back(entry);
    return entry->id;
}

void RunLoop::removeEndOfTurnObserver(ObserverID id) {
    std::lock_guard lock(state_->mutex);
    auto& observers = state_->observers;
    for (auto it = observers.begin(); it != observers.end(); ++it) {
        // Erasing the entry drops the list's reference; a turn already walking its copy still
        // holds the entry but skips it because removed is set.
        if ((*it)->id == id) {
            (*it)->removed = true;
            observers.erase(it);
            return;
        }
    }
}

void RunLoop::wakeUp() {
    std::shared_ptr<EventPump> pump;
    {
        std::lock_guard lock(state_->mutex);
        state_->wakeRequested = true;
        pump = state_->pump;
    }
    // Both kinds of wait are woken: the condition variable when no pump is set, and the pump's own
    // wakeUp when one is.
    state_->wake.notify_all();
    if (pump) {
        pump->wakeUp();
    }
}

namespace {

Duration framePeriod(const DisplayLink& link, double screenRate) {
    double rate = screenRate;
    // A preferred rate can only lower the screen rate. With a 60 fps screen, a preferred 30 gives
    // periods of 1/30 s, while a preferred 0 or 120 gives 1/60 s.
    if (link.preferredFramesPerSecond() > 0 && link.preferredFramesPerSecond() < screenRate) {
        rate = link.preferredFramesPerSecond();
    }
    return durationFromSeconds(1.0 / rate);
}

bool linkIsActive(const DisplayLink& link) {
    return link.isValid() && !link.isPaused();
}

} // namespace

std::optional<ClockTime> RunLoop::nextDeadline() const {
    std::lock_guard lock(state_->mutex);
    std::optional<ClockTime> next;
    auto consider = [&next](ClockTime time) {
        if (!next || time < *next) {
            next = time;
        }
    };
    if (!state_->delayed.empty()) {
        consider(state_->delayed.front().deadline);
    }
    for (const auto& timer : state_->timers) {
        if (timer->isValid()) {
            consider(timer->fireTime_);
        }
    }
    auto now = state_->clock->now();
    for (const auto& link : state_->links) {
        if (linkIsActive(*link)) {
            // An active link not yet scheduled counts as due now, since runOnce starts its frames
            // at the current time.
            consider(link->scheduled_ ? link->nextFrame_ : now);
        }
    }
    return next;
}

bool RunLoop::hasReadyWork() const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->tasks.empty()) {
            return true;
        }
    }
    auto next = nextDeadline();
    return next && *next <= now();
}

void RunLoop::waitForWork(Duration maxWait) {
    if (maxWait <= Duration::zero() || hasReadyWork()) {
        return;
    }
    auto clock = this->clock();
    Duration wait = maxWait;
    if (!clock->isVirtual()) {
        // A virtual clock does not move by waiting, so only a real clock's deadlines shorten the wait.
        if (auto next = nextDeadline()) {
            // A deadline already past gives a zero wait, not a negative one. For example, with
            // maxWait of one hour and the next deadline 16 ms away, the loop waits 16 ms.
            wait = std::min(wait, std::max(Duration::zero(), *next - clock->now()));
        }
    }
    std::shared_ptr<EventPump> pump;
    {
        std::unique_lock lock(state_->mutex);
        pump = state_->pump;
        if (!pump) {
            state_->wake.wait_for(lock, wait,
                                  [this] { return state_->wakeRequested || !state_->tasks.empty(); });
            state_->wakeRequested = false;
            return;
        }
        state_->wakeRequested = false;
    }
    // When a pump is set, it does the waiting, so platform events also end the wait.
    pump->waitForEvents(wait);
}

bool RunLoop::runOnce(Duration maxWait) {
    waitForWork(maxWait);

    bool didWork = false;
    std::shared_ptr<EventPump> pump;
    {
        std::lock_guard lock(state_->mutex);
        pump = state_->pump;
    }
    if (pump) {
        pump->pumpEvents();
    }

    // One clock reading serves the whole turn, so delayed tasks, timers and frames are all judged
    // against the same time.
    auto now = this->now();

    // Due delayed tasks join the main queue now, after what was queued before them.
    {
        std::lock_guard lock(state_->mutex);
        auto& delayed = state_->delayed;
        auto firstLater = std::find_if(delayed.begin(), delayed.end(),
                                       [now](const DelayedTask& entry) { return entry.deadline > now; });
        // Because delayed is sorted, the due entries are exactly those before firstLater.
        for (auto it = delayed.begin(); it != firstLater; ++it) {
            state_->tasks.push_back(std::move(it->task));
        }
        delayed.erase(delayed.begin(), firstLater);
    }

    // Timers, earliest first. Each is re-armed before its block runs so the block may invalidate it.
    std::vector<std::shared_ptr<Timer>> dueTimers;
    {
        std::lock_guard lock(state_->mutex);
        auto& timers = state_->timers;
        timers.erase(
            std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->isValid(); }),
            timers.end());
        for (const auto& timer : timers) {
            if (timer->fireTime_ <= now) {
                dueTimers.push_back(timer);
            }
        }
    }
    std::stable_sort(dueTimers.begin(), dueTimers.end(),
                     [](const auto& a, const auto& b) { return a->fireTime_ < b->fireTime_; });
    for (const auto& timer : dueTimers) {
        if (!timer->isValid()) {
            continue;
        }
        if (timer->repeats_) {
            // The floor of Duration(100'000) keeps the division below from dividing by a zero
            // interval.
            Duration interval = std::max(durationFromSeconds(timer->interval_), Duration(100'000));
            // Fires missed while the loop was busy are dropped, keeping the timer's phase.
            auto missed = (now - timer->fireTime_) / interval;
            // For example, with interval 10, fireTime_ 100 and now 125: missed = 2, so the next
            // fire is 100 + 10 × 3 = 130, and the fires at 110 and 120 are skipped.
            timer->fireTime_ += interval * (missed + 1);
        }
        timer->fire();
        didWork = true;
    }

    // Display links: at most one frame each per turn. A running loop asked to stop (a quit) draws no more
    // frames: on a slow device one frame can take a good part of the time a quit may.
    std::vector<std::shared_ptr<DisplayLink>> links;
    double refreshRate;
    {
        std::lock_guard lock(state_->mutex);
        auto& all = state_->links;
        all.erase(std::remove_if(all.begin(), all.end(), [](const auto& l) { return !l->isValid(); }),
                  all.end());
        // Frames still run when a stop is requested while no run() is active, for example under
        // runUntil or a bare runOnce.
        if (!state_->stopRequested || state_->runDepth.load() == 0)
            links = all;
        refreshRate = state_->refreshRate;
    }
    for (const auto& link : links) {
        if (!linkIsActive(*link)) {
            continue;
        }
        Duration period = framePeriod(*link, refreshRate);
        if (!link->scheduled_) {
            link->scheduled_ = true;
            link->nextFrame_ = now;
        }
        if (link->nextFrame_ > now) {
            continue;
        }
        // The frame is the last grid point at or before now, so a late turn skips frames instead
        // of bunching them. For example, with nextFrame_ 0, period 16 and now 50, the frame is 48
        // and the next one is 64.
        auto frame = link->nextFrame_ + period * ((now - link->nextFrame_) / period);
        link->timestamp_ = toSeconds(frame);
        link->targetTimestamp_ = toSeconds(frame + period);
        link->nextFrame_ = frame + period;
        // The callback is copied so it stays alive even if callback_ changes during the call.
        auto callback = link->callback_;
        if (callback) {
            callback(*link);
            didWork = true;
        }
    }

    // Main-queue tasks queued before this point; those they queue wait for the next turn.
    std::deque<Task> batch;
    {
        std::lock_guard lock(state_->mutex);
        // Swapping takes the whole queue in one step, so the lock is not held while the tasks run.
        batch.swap(state_->tasks);
    }
    while (!batch.empty()) {
        Task task = std::move(batch.front());
        batch.pop_front();
        didWork = true;
        task();
    }

    std::vector<std::shared_ptr<EndOfTurnObserver>> observers;
    {
        std::lock_guard lock(state_->mutex);
        // Observers run from a copy, so one that adds or removes observers does not disturb this
        // walk.
        observers = state_->observers;
    }
    for (const auto& observer : observers) {
        if (!observer->removed) {
            observer->callback();
        }
    }
    state_->turns.fetch_add(1);
    return didWork;
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, Duration timeout) {
    auto clock = this->clock();
    bool virtualTime = clock->isVirtual();
    // With a virtual clock the timeout is a real-time safety limit: virtual time moves only when told to.
    auto realDeadline = std::chrono::steady_clock::now() + timeout;
    auto clockDeadline = clock->now() + timeout;
    while (true) {
        if (predicate()) {
            return true;
        }
        Duration remaining =
            virtualTime
                ? std::chrono::duration_cast<Duration>(realDeadline - std::chrono::steady_clock::now())
                : clockDeadline - this->clock()->now();
        if (remaining <= Duration::zero()) {
            // When time is up the predicate is checked once more, so work done in the final turn
            // still counts.
            return predicate();
        }
        // Each turn waits at most pollSlice, so a predicate changed by another thread without a
        // wakeUp is seen within that time.
        runOnce(std::min(remaining, pollSlice));
    }
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    return runUntil(predicate, durationFromSeconds(timeoutSeconds));
}

void RunLoop::runUntilIdle() {
    // Readiness is checked before each turn, so a loop with nothing ready returns without running
    // one.
    for (int turn = 0; turn < maxIdleDrainTurns && hasReadyWork(); ++turn) {
        runOnce();
    }
}

void RunLoop::runFor(Duration duration) {
    auto clock = this->clock();
    auto end = clock->now() + duration;
    // With a virtual clock, time jumps from deadline to deadline up to end, and ready work is
    // drained at each stop, so every timer and delayed task fires at its own time. For example,
    // with a 1 s run and a task due at 0.3 s, the loop advances to 0.3 s, runs the task, then
    // advances to 1 s.
    if (auto* virtualClock = dynamic_cast<VirtualClock*>(clock.get())) {
        while (true) {
            runUntilIdle();
            auto next = nextDeadline();
            if (!next || *next > end) {
                break;
            }
            virtualClock->advanceTo(*next);
        }
        virtualClock->advanceTo(end);
        runUntilIdle();
        return;
    }
    // On a real clock the predicate never holds, so turns run until the duration has passed.
    runUntil([] { return false; }, duration);
}

void RunLoop::run() {
    state_->runDepth.fetch_add(1);
    // The flag is cleared on entry so a stop requested before run() does not end it at once. It is
    // cleared again on exit so an enclosing run keeps going.
    state_->stopRequested = false;
    while (!state_->stopRequested) {
        // The hour is only an upper bound; wakeUp calls and, on a real clock, the nearest deadline
        // end the wait sooner.
        runOnce(std::chrono::hours(1));
    }
    state_->stopRequested = false;
    state_->runDepth.fetch_sub(1);
}

void RunLoop::stop() {
    state_->stopRequested = true;
    wakeUp();
}

bool RunLoop::isRunning() const {
    return state_->runDepth.load() > 0;
}

std::uint64_t RunLoop::turnCount() const {
    return state_->turns.load();
}

void RunLoop::resetForTesting() {
    std::deque<Task> tasks;
    std::vector<DelayedTask> delayed;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<DisplayLink>> links;
    {
        std::lock_guard lock(state_->mutex);
        tasks.swap(state_->tasks);
        delayed.swap(state_->delayed);
        timers.swap(state_->timers);
        links.swap(state_->links);
        for (auto& observer : state_->observers) {
            observer->removed = true;
        }
        state_->observers.clear();
        state_->clock = SystemClock::shared();
        state_->pump.reset();
        state_->refreshRate = 60.0;
        state_->stopRequested = false;
    }
    // Invalidated timers and links are rejected by a later addTimer or addDisplayLink, so they
    // cannot come back.
    for (auto& timer : timers) {
        timer->invalidate();
    }
    for (auto& link : links) {
        link->invalidate();
    }
    // The dropped tasks are destroyed here, outside the lock, since their captures may use the loop.
}

} // namespace quorbel::foundation
