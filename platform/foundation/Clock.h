#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace quorbel::foundation {

using Duration = std::chrono::nanoseconds;
// A point on a monotonic time line, measured from the clock's own origin.
using ClockTime = std::chrono::nanoseconds;

Duration durationFromSeconds(double seconds);
double toSeconds(Duration duration);

// The time source of the run loop: timers, display links and asyncAfter on the main queue read it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockTime now() const = 0;
    // A virtual clock only moves when told to; the run loop then jumps it to the next due timer when idle.
    virtual bool isVirtual() const { return false; }
};

// CLOCK_MONOTONIC: never goes back, excludes nothing the app cares about.
class SystemClock final : public Clock {
public:
    ClockTime now() const override;
    static std::shared_ptr<SystemClock> shared();
};

// A clock for tests: starts where told and moves only by advance()/advanceTo(). Thread-safe.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(ClockTime start = ClockTime{0});
    ClockTime now() const override;
    bool isVirtual() const override { return true; }
    void advance(Duration by);
    // Moves forward to `time`; a time in the past leaves the clock where it is.
    void advanceTo(ClockTime time);

private:
    std::atomic<std::int64_t> nanoseconds_;
};

} // namespace quorbel::foundation
