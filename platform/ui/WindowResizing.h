#pragma once

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

class Window;

// Gives the window a new size in points (a desktop window the user resized): the view controllers hear
// viewWillTransitionToSize first (the root passes it on to its children and presented controllers), then
// the window and its root view take the size and lay out. Nothing happens for the current size.
void transitionWindowToSize(Window& window, Size size);

} // namespace quorbel::ui
