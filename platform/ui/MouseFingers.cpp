/*
 * Turns mouse presses and drags into touch inputs: one finger for the left button, or two fingers
 * placed symmetrically about the press point for pinching and rotating. press fixes the mode and
 * anchor, drag reports moved touches, and release reports ended touches before going back to none.
 */
#include "platform/ui/MouseFingers.h"

#include <algorithm>
#include <cmath>

namespace quorbel::ui {

std::vector<TouchInput> MouseFingers::press(Button button, bool shift, Point at) {
    if (mode_ != Mode::none)
        return {};
    // The right button always pinches, even with shift held.
    mode_ = button == Button::right ? Mode::pinch : shift ? Mode::rotate : Mode::finger;
    anchor_ = at;
    return fingers(TouchPhase::began, at);
}

std::vector<TouchInput> MouseFingers::drag(Point at) {
    if (mode_ == Mode::none)
        return {};
    return fingers(TouchPhase::moved, at);
}

std::vector<TouchInput> MouseFingers::release(Point at) {
    if (mode_ == Mode::none)
        return {};
    auto out = fingers(TouchPhase::ended, at);
    mode_ = Mode::none;
    return out;
}

std::vector<TouchInput> MouseFingers::fingers(TouchPhase phase, Point at) const {
    if (mode_ == Mode::finger)
        return {{kFirstFinger, phase, at}};
    // The horizontal drag distance since the press is measured in units of kPointsPerUnit. For a
    // pinch, a drag of +100 gives units 1 and a spread of 50·e ≈ 136 points per side; −100 gives
    // about 18.4. The spread is floored at 2 points. For a rotate, units are radians, so +157
    // turns the fingers a quarter turn from horizontal.
    double units = (at.x - anchor_.x) / kPointsPerUnit;
    Point offset{kRadius, 0};
    if (mode_ == Mode::pinch) {
        offset.x = std::max(2.0, kRadius * std::exp(units));
    } else {
        offset = {kRadius * std::cos(units), kRadius * std::sin(units)};
    }
    return {{kFirstFinger, phase, anchor_ - offset}, {kSecondFinger, phase, anchor_ + offset}};
}

} // namespace quorbel::ui
