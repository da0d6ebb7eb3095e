#pragma once

#include "platform/foundation/Notification.h"
#include "platform/ui/Geometry.h"

namespace quorbel::ui {

// The keyboard notifications of the phone toolkit, posted on the default centre. The desktop has no
// on-screen keyboard: text input that starts or ends posts them with a zero-height frame at the bottom of
// the screen and a zero duration, so screens that make room for a keyboard run their usual code.
// userInfo: keyboardFrameEndUserInfoKey → Rect (window coordinates), keyboardAnimationDurationUserInfoKey →
// double (seconds).
namespace Keyboard {

inline const foundation::NotificationName willShowNotification = "UIKeyboardWillShowNotification";
inline const foundation::NotificationName willHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* frameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* animationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// Posts will-show or will-hide with a frame of `height` points at the bottom of a screen `screenBounds`.
void postWillShow(Rect screenBounds, double height = 0, double duration = 0);
void postWillHide(Rect screenBounds, double duration = 0);

} // namespace Keyboard

} // namespace quorbel::ui
