#pragma once

#include <memory>

namespace quorbel::ui {

class EditableTextControl;

// The text control Tab (forward) or Shift+Tab goes to from `from`: among those of its window a person can
// reach (shown, enabled, not under another view), in reading order (by their tops, then left to right),
// wrapping around at the ends. `from` itself when it is the only one; none when it is in no window.
std::shared_ptr<EditableTextControl> nextKeyView(const EditableTextControl& from, bool forward);

} // namespace quorbel::ui
