#pragma once

namespace quorbel::ui {

// Raw values as the phone toolkit's.
enum class UserInterfaceSizeClass : int {
    unspecified = 0,
    compact = 1, // phone-wide: one hand, narrow layouts
    regular = 2, // tablet-wide: room for wider layouts
};

// The horizontal size class of a window `widthPoints` wide: regular from 600 pt (tablet widths), compact
// below, unspecified for a window without width.
UserInterfaceSizeClass horizontalSizeClass(double widthPoints);

} // namespace quorbel::ui
