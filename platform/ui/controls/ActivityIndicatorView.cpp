/*
 * Draws eight dots on a ring. While animating, a repeating timer advances the phase twelve times a
 * second, so the brightest dot moves around the ring. startAnimating and stopAnimating manage the
 * timer and the visibility, and drawContent reads phase_ and animating_ to fade each dot.
 */
#include "platform/ui/controls/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/Timer.h"
#include "platform/ui/Canvas.h"

namespace quorbel::ui {

namespace {
constexpr int kDots = 8;
bool isLarge(ActivityIndicatorViewStyle s) {
    return s == ActivityIndicatorViewStyle::large || s == ActivityIndicatorViewStyle::whiteLarge;
}
} // namespace

// Starts at its intrinsic size and hidden, as a stopped spinner.
ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) : style_(style) {
    Size s = intrinsicContentSize();
    setBounds({0, 0, s.width, s.height});
    setBackgroundColor(std::nullopt);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (timer_)
        timer_->invalidate();
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating, the view stays visible; the new setting takes effect at the next stop.
    if (!animating_)
        setHidden(hides);
}

Size ActivityIndicatorView::intrinsicContentSize() const {
    double side = isLarge(style_) ? 37 : 20;
    return {side, side};
}

void ActivityIndicatorView::startAnimating() {
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    std::weak_ptr<View> weak = weak_from_this();
    // The timer only holds the view weakly, so a spinner left running never outlives its view.
    timer_ = foundation::Timer::scheduledTimer(1.0 / 12, true, [weak](foundation::Timer& timer) {
        auto view = std::static_pointer_cast<ActivityIndicatorView>(weak.lock());
        if (!view) {
            timer.invalidate();
            return;
        }
        view->phase_ = (view->phase_ + 1) % kDots;
        view->setNeedsDisplay();
    });
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_)
        return;
    animating_ = false;
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::drawContent(Canvas& canvas) const {
    Rect b = bounds();
    double side = std::min(b.size.width, b.size.height);
    // At 20 points the dots are 3.6 wide and their centers lie 8.2 from the middle, so they stay
    // inside the bounds.
    double dot = side * 0.18;
    double radius = side / 2 - dot / 2;
    Color base = color.value_or(style_ == ActivityIndicatorViewStyle::white ||
                                        style_ == ActivityIndicatorViewStyle::whiteLarge
                                    ? Color::white()
                                    : Color::systemGray());
    for (int i = 0; i < kDots; ++i) {
        // Dot 0 sits at the top and the indices go clockwise, since y grows downward.
        double angle = 2 * std::numbers::pi * i / kDots - std::numbers::pi / 2;
        // Counts the steps since dot i was the head. With phase 3, dot 3 has age 0, dot 2 age 1
        // and dot 4 age 7.
        int age = (phase_ - i + kDots) % kDots;
        // Alpha falls from 1 at the head to 0.2 for the oldest dot; a stopped spinner draws every
        // dot at 0.5.
        double alpha = animating_ ? 1.0 - 0.8 * age / (kDots - 1) : 0.5;
        Point c{b.midX() + radius * std::cos(angle), b.midY() + radius * std::sin(angle)};
        canvas.fillRoundedRect({c.x - dot / 2, c.y - dot / 2, dot, dot}, dot / 2,
                               base.withAlphaComponent(base.a * alpha));
    }
}

} // namespace quorbel::ui
