/*
 * Reads the system wall clock as whole nanoseconds since the epoch and converts them to fractional
 * seconds for a Date.
 */
#include "platform/foundation/Date.h"

#include <chrono>

namespace quorbel::foundation {

Date Date::now() {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    return Date(static_cast<double>(nanoseconds) / 1e9);
}

} // namespace quorbel::foundation
