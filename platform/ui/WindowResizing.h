#pragma once

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

class Window;

// The smallest window the screens are laid out for, in points: as narrow as the narrowest phone the
// layouts were made for, and as tall as the phone screen that the about panel (608 points high, 60 above
// the bottom edge) and the editor's canvas between its bars were laid out on. A desktop window never opens
// smaller, and no window is resized below it.
inline constexpr Size kMinimumWindowSize{320, 667};

// `size` grown, side by side, to the minimum window size.
[[nodiscard]] Size clampedToMinimumWindowSize(Size size);

// Gives the window a new size in points (a desktop window the user resized), grown to the minimum window
// size where it is smaller: the view controllers hear viewWillTransitionToSize first (the root passes it on
// to its children and presented controllers), then the window and its root view take the size and lay
// out. Nothing happens for the current size.
void transitionWindowToSize(Window& window, Size size);

} // namespace quorbel::ui
