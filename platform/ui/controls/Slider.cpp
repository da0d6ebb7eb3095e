/*
 * Keeps a float value clamped between a minimum and a maximum, maps it linearly to the thumb's
 * place on the track, and turns horizontal drags into value changes. beginTracking records where
 * the drag grabbed and the value at that moment. continueTracking derives each new value from that
 * grab. endTracking sends the change it held back when the slider is not continuous.
 */
#include "platform/ui/controls/Slider.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace quorbel::ui {

Slider::Slider(Rect frame) : Control(frame) {
    setBackgroundColor(std::nullopt);
}

void Slider::setValue(float value, bool) {
    // Clamping needs minimum <= maximum, which both setters keep; an unchanged value skips the
    // redraw.
    value = std::clamp(value, minimumValue_, maximumValue_);
    if (value == value_)
        return;
    value_ = value;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float value) {
    minimumValue_ = value;
    // Raising the minimum past the maximum drags the maximum along, and the value is clamped
    // again: from 0...1 at 0.5, setMinimumValue(2) leaves 2...2 at 2.
    maximumValue_ = std::max(maximumValue_, value);
    setValue(value_);
}

void Slider::setMaximumValue(float value) {
    maximumValue_ = value;
    minimumValue_ = std::min(minimumValue_, value);
    setValue(value_);
}

double Slider::trackLength() const {
    // The thumb's left edge travels the width less one diameter, so the thumb stays inside the
    // bounds: a 228-wide slider has a 200-point track.
    return std::max(0.0, bounds().size.width - kThumbDiameter);
}

Rect Slider::thumbRect() const {
    double range = maximumValue_ - minimumValue_;
    // A zero range puts the thumb at the left end; with 0...10 at 5 on a 200-point track, fraction
    // 0.5 gives x 100.
    double fraction = range > 0 ? (value_ - minimumValue_) / range : 0;
    Rect b = bounds();
    return {b.origin.x + fraction * trackLength(), b.midY() - kThumbDiameter / 2, kThumbDiameter,
            kThumbDiameter};
}

bool Slider::beginTracking(const Touch& touch, const Event&) {
    Point p = touch.location(this);
    // A touch more than 10 points outside the thumb does not start tracking.
    if (!thumbRect().insetBy(-10, -10).contains(p))
        return false;
    grabX_ = p.x;
    valueAtGrab_ = value_;
    changedWhileTracking_ = false;
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&) {
    double length = trackLength();
    if (length <= 0)
        return true;
    double dx = touch.location(this).x - grabX_;
    // Measured from the grab rather than the touch's absolute place, so the thumb does not jump to
    // the finger: a 40-point drag on a 200-point track over 0...10 adds 2.
    float next = static_cast<float>(valueAtGrab_ + dx / length * (maximumValue_ - minimumValue_));
    float before = value_;
    setValue(next);
    // Only a change that survives clamping counts, so dragging on past an end sends nothing more.
    if (value_ != before) {
        changedWhileTracking_ = true;
        if (isContinuous)
            sendActions(ControlEvent::valueChanged);
    }
    return true;
}

void Slider::endTracking(const Touch*, const Event*) {
    // A non-continuous slider sends valueChanged once here, and only if some step moved the value.
    if (!isContinuous && changedWhileTracking_)
        sendActions(ControlEvent::valueChanged);
    changedWhileTracking_ = false;
}

void Slider::drawContent(Canvas& canvas) const {
    Rect b = bounds();
    Rect thumb = thumbRect();
    double trackY = b.midY() - 2;
    Color minColor = minimumTrackTintColor.value_or(tintColor());
    Color maxColor = maximumTrackTintColor.value_or(Color::rgba(0.9, 0.9, 0.92));
    if (!isEnabled()) {
        minColor = minColor.withAlphaComponent(minColor.a * 0.5);
        maxColor = maxColor.withAlphaComponent(maxColor.a * 0.5);
    }
    canvas.fillRoundedRect({b.origin.x + 2, trackY, b.size.width - 4, 4}, 2, maxColor);
    // The tinted part runs from the left inset to the thumb's centre.
    canvas.fillRoundedRect({b.origin.x + 2, trackY, std::max(0.0, thumb.midX() - b.origin.x - 2), 4}, 2,
                           minColor);
    canvas.fillRoundedRect(thumb.offsetBy(0, 1), kThumbDiameter / 2, Color::black().withAlphaComponent(0.15));
    canvas.fillRoundedRect(thumb, kThumbDiameter / 2, thumbTintColor.value_or(Color::white()));
}

} // namespace quorbel::ui
