/*
 * An on/off control that flips itself: its own touchUpInside target toggles the state and then
 * sends valueChanged, so handlers read the new state. Drawing fills a pill track coloured by
 * state, halved in alpha when disabled, and places a circular thumb inset 2 points at the matching
 * end.
 */
#include "platform/ui/controls/Switch.h"

#include "platform/ui/Canvas.h"

namespace quorbel::ui {

// An empty frame becomes 51 x 31 at the same origin.
Switch::Switch(Rect frame) : Control(frame.isEmpty() ? Rect{frame.origin, {51, 31}} : frame) {
    setBackgroundColor(std::nullopt);
    addTarget(
        [](Control& sender) {
            auto& self = static_cast<Switch&>(sender);
            self.setOn(!self.isOn(), true);
            self.sendActions(ControlEvent::valueChanged);
        },
        ControlEvent::touchUpInside);
}

void Switch::setOn(bool on, bool) {
    if (on_ == on)
        return;
    on_ = on;
    setNeedsDisplay();
}

void Switch::drawContent(Canvas& canvas) const {
    Rect b = bounds();
    Color track =
        on_ ? onTintColor.value_or(Color::rgba(0.2, 0.78, 0.35)) : Color::rgba(0.47, 0.47, 0.5, 0.16);
    if (!isEnabled())
        track = track.withAlphaComponent(track.a * 0.5);
    canvas.fillRoundedRect(b, b.size.height / 2, track);
    // A 31-high switch has a 27-point thumb; on a 51-wide switch it sits at x 2 when off and at 51
    // - 2 - 27 = 22 when on.
    double d = b.size.height - 4;
    double x = on_ ? b.maxX() - 2 - d : b.origin.x + 2;
    Rect thumb{x, b.origin.y + 2, d, d};
    canvas.fillRoundedRect(thumb.offsetBy(0, 1), d / 2, Color::black().withAlphaComponent(0.12));
    canvas.fillRoundedRect(thumb, d / 2, thumbTintColor.value_or(Color::white()));
}

} // namespace quorbel::ui
