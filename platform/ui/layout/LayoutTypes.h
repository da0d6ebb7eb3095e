/*
 * Declares the shared vocabulary of the layout code: priority levels as floats, the marker for a
 * missing intrinsic size, the two axes, the constraint attributes and relations, and the name
 * lookups for the last two.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorbel::ui {

using LayoutPriority = float;
// Priorities compare as plain floats; the visual format parser accepts 1 to 1000, and 1000 is
// required.
inline constexpr LayoutPriority LayoutPriorityRequired = 1000;
inline constexpr LayoutPriority LayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority LayoutPriorityDefaultLow = 250;
inline constexpr LayoutPriority LayoutPriorityFittingSizeLevel = 50;

// An axis of intrinsicContentSize holding this value has no intrinsic size; test for it explicitly
// rather than against zero.
inline constexpr double noIntrinsicMetric = -1;

enum class LayoutAxis { horizontal, vertical };

enum class LayoutAttribute : std::int64_t {
    notAnAttribute = 0,
    left = 1,
    right = 2,
    top = 3,
    bottom = 4,
    leading = 5,
    trailing = 6,
    width = 7,
    height = 8,
    centerX = 9,
    centerY = 10,
};

enum class LayoutRelation : std::int64_t {
    lessThanOrEqual = -1,
    equal = 0,
    greaterThanOrEqual = 1,
};

std::string_view layoutAttributeName(LayoutAttribute);
std::string_view layoutRelationSymbol(LayoutRelation);

} // namespace quorbel::ui
