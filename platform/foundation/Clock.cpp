/*
 * Converts between seconds and nanosecond durations. SystemClock reads CLOCK_MONOTONIC, and
 * VirtualClock keeps an atomic count of nanoseconds that only moves forward.
 */
#include "platform/foundation/Clock.h"

#include <cmath>
#include <ctime>

namespace quorbel::foundation {

Duration durationFromSeconds(double seconds) {
    // Rounds to the nearest nanosecond, halves away from zero: 1.5e-9 seconds gives 2 ns.
    return Duration(static_cast<std::int64_t>(std::llround(seconds * 1e9)));
}

double toSeconds(Duration duration) {
    return static_cast<double>(duration.count()) / 1e9;
}

ClockTime SystemClock::now() const {
    timespec spec{};
    clock_gettime(CLOCK_MONOTONIC, &spec);
    return ClockTime(static_cast<std::int64_t>(spec.tv_sec) * 1'000'000'000 + spec.tv_nsec);
}

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

VirtualClock::VirtualClock(ClockTime start) : nanoseconds_(start.count()) {}

ClockTime VirtualClock::now() const {
    return ClockTime(nanoseconds_.load());
}

void VirtualClock::advance(Duration by) {
    // Zero or negative steps are ignored, so the clock never goes back.
    if (by.count() > 0) {
        nanoseconds_.fetch_add(by.count());
    }
}

void VirtualClock::advanceTo(ClockTime time) {
    std::int64_t current = nanoseconds_.load();
    // On failure, compare_exchange_weak reloads current; the loop ends once current is at or past
    // time, so racing advances never move the clock back.
    while (time.count() > current && !nanoseconds_.compare_exchange_weak(current, time.count())) {
    }
}

} // namespace quorbel::foundation
