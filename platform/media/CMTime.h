#pragma once

#include <cstdint>
#include <numeric>

namespace quorbel::media {

// A rational time: value / timescale seconds. A timescale of 0 marks an invalid time.
struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    bool isValid() const { return timescale > 0; }
    double seconds() const { return isValid() ? double(value) / double(timescale) : 0.0; }

    // This time in `targetTimescale` units, rounded to the nearest unit (half away from zero).
    std::int64_t convertScale(std::int32_t targetTimescale) const {
        if (!isValid())
            return 0;
        const __int128 scaled = __int128(value) * targetTimescale;
        const __int128 half = timescale / 2;
        return std::int64_t(scaled >= 0 ? (scaled + half) / timescale : (scaled - half) / timescale);
    }
};

inline constexpr CMTime kCMTimeZero{0, 1};

inline CMTime CMTimeMake(std::int64_t value, std::int32_t timescale) {
    return CMTime{value, timescale};
}

// The exact sum when the common timescale fits; otherwise the sum at the larger timescale, rounded.
inline CMTime CMTimeAdd(CMTime a, CMTime b) {
    if (!a.isValid() || !b.isValid())
        return CMTime{};
    const std::int64_t common = std::lcm(std::int64_t(a.timescale), std::int64_t(b.timescale));
    if (common <= INT32_MAX) {
        const auto scale = std::int32_t(common);
        return CMTime{a.value * (common / a.timescale) + b.value * (common / b.timescale), scale};
    }
    const std::int32_t scale = a.timescale > b.timescale ? a.timescale : b.timescale;
    return CMTime{a.convertScale(scale) + b.convertScale(scale), scale};
}

inline int CMTimeCompare(CMTime a, CMTime b) {
    const __int128 left = __int128(a.value) * b.timescale;
    const __int128 right = __int128(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

struct CMTimeRange {
    CMTime start;
    CMTime duration;
};

inline CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) {
    return CMTimeRange{start, duration};
}

} // namespace quorbel::media
