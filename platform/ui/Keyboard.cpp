/*
 * Posts the keyboard will-show and will-hide notifications on the default centre, each with a
 * frame of the given height flush with the screen's bottom edge and an animation duration.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"

namespace quorbel::ui::Keyboard {

namespace {
void post(const foundation::NotificationName& name, Rect screenBounds, double height, double duration) {
    // Will-hide passes height 0, which gives a zero-height frame lying at maxY.
    const Rect frame(0, screenBounds.maxY() - height, screenBounds.width(), height);
    foundation::NotificationCenter::defaultCenter()->post(
        name, {}, {{frameEndUserInfoKey, frame}, {animationDurationUserInfoKey, duration}});
}
} // namespace

void postWillShow(Rect screenBounds, double height, double duration) {
    post(willShowNotification, screenBounds, height, duration);
}

void postWillHide(Rect screenBounds, double duration) {
    post(willHideNotification, screenBounds, 0, duration);
}

} // namespace quorbel::ui::Keyboard
