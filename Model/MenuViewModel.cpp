/*
 * Turns an option's slider position and range into the integer it displays, looks options up by
 * key, and maps a stored blending index to a blending choice.
 */
#include "Model/MenuViewModel.h"

#include <cmath>
#include <limits>

int MenuViewModel::Option::value() const {
    // Example: normalValue 0.5 with min 0 and max 100 gives 50.0, shown as 50. Position 0.25 with
    // min 10 and max 20 gives 2.5 + 10 = 12.5, truncated to 12.
    float range = normalValue_ * static_cast<float>(maxValue_ - minValue_);
    float shown = range + static_cast<float>(minValue_);
    // A position that is not a number, or a value beyond int, has no defined integer conversion.
    if (std::isnan(shown)) {
        return minValue_;
    }
    // float(INT_MAX) rounds up to 2^31, so >= also catches the value one past int's range. Values
    // at or beyond either end clamp to that limit.
    if (shown >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (shown <= static_cast<float>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(shown);
}

std::shared_ptr<MenuViewModel::Option> MenuViewModel::option(const std::string& key) const {
    auto it = options.find(key);
    return it == options.end() ? nullptr : it->second;
}

std::optional<int> blendingModeForIndex(std::int64_t index) {
    // Only 0 through 10 pass, unchanged. For example 11 or -1 give none.
    if (index >= 0 && index <= 10) {
        return static_cast<int>(index);
    }
    return std::nullopt;
}
