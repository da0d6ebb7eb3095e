#pragma once

#include "platform/foundation/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorbel::foundation {

class Timer;
class DisplayLink;

// The window system's event source, registered by the UI layer. The run loop pumps it once per turn and
// sleeps in it when there is nothing else to do, so window events and main-queue work wake the same loop.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Delivers every pending window event without blocking.
    virtual void pumpEvents() = 0;
    // Blocks until a window event arrives, wakeUp() is called, or the timeout passes (none: no limit).
    virtual void waitForEvents(std::optional<Duration> timeout) = 0;
    // Thread-safe: makes a waitForEvents in progress return (e.g. by pushing a user event).
    virtual void wakeUp() = 0;
};

// The main thread's loop. One turn: pump window events, fire due timers, tick due display links, run the
// main-queue tasks that were queued before the turn began (tasks they queue run in the next turn, so main
// queue work stays strictly FIFO and "two turns later" is observable), then call the end-of-turn observers
// (the undo manager closes its per-event group there).
//
// Tests drive it step by step with runOnce()/runUntil()/runUntilIdle(), usually with a VirtualClock.
class RunLoop {
public:
    using Task = std::function<void()>;
    using ObserverID = std::uint64_t;

    // The process's main run loop (never destroyed).
    static RunLoop& main();

    std::shared_ptr<Clock> clock() const;
    void setClock(std::shared_ptr<Clock> clock);
    ClockTime now() const;

    // nullptr removes the pump; the loop then sleeps on its own condition variable.
    void setEventPump(std::shared_ptr<EventPump> pump);

    // Thread-safe: queues a main-queue task (DispatchQueue::main()->async lands here).
    void enqueue(Task task);
    // Thread-safe: queues a task to be queued at `deadline` on this loop's clock.
    void enqueueAt(ClockTime deadline, Task task);
    std::size_t pendingTaskCount() const;

    // Timers and display links are normally added by Timer::scheduledTimer / DisplayLink::addToRunLoop.
    void addTimer(const std::shared_ptr<Timer>& timer);
    void addDisplayLink(const std::shared_ptr<DisplayLink>& link);
    // The refresh rate display links follow when they do not ask for a rate of their own.
    double screenRefreshRate() const;
    void setScreenRefreshRate(double framesPerSecond);

    // Called at the end of every turn, in the order added. Removing during a call is safe.
    ObserverID addEndOfTurnObserver(std::function<void()> observer);
    void removeEndOfTurnObserver(ObserverID id);

    // Runs turns until stop() (the application's main loop).
    void run();
    // Thread-safe: makes run() return after the current turn.
    void stop();
    bool isRunning() const;

    // One turn. When there is nothing to do now it waits up to `maxWait` for work (with a virtual clock:
    // moves the clock to the next due timer within maxWait instead). Returns whether any work was done.
    bool runOnce(Duration maxWait = Duration::zero());
    // Runs turns until `predicate` holds (checked before every turn) or `timeout` on the loop's clock
    // passes. With a virtual clock, idle stretches jump to the next timer; work posted from other threads
    // is waited for in real time for at most the remaining timeout. Returns the predicate's last value.
    bool runUntil(const std::function<bool()>& predicate, Duration timeout);
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);
    // Runs turns until no main-queue task is pending and no timer is due, including tasks queued while
    // draining. Never waits and never moves a virtual clock.
    void runUntilIdle();
    // Runs turns for `duration` on the loop's clock (with a virtual clock: advances it, firing what falls
    // due).
    void runFor(Duration duration);

    // Number of turns finished so far.
    std::uint64_t turnCount() const;

    // For tests sharing one process: drops queued tasks, timers, display links and observers, restores the
    // system clock and removes the event pump.
    void resetForTesting();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    RunLoop();
    struct State;
    std::unique_ptr<State> state_;

    void wakeUp();
    std::optional<ClockTime> nextDeadline() const;
    bool hasReadyWork() const;
    void waitForWork(Duration maxWait);
};

} // namespace quorbel::foundation
