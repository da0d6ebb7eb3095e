#pragma once

// A clock's reading in seconds, for benchmarks that time CPU use (CLOCK_THREAD_CPUTIME_ID,
// CLOCK_PROCESS_CPUTIME_ID) rather than the wall.

#include <time.h>

namespace quorbel::bench {

inline double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace quorbel::bench
