/*
 * Runs the state machine shared by all gesture recognizers, along with the tap, long-press, pan,
 * pinch and rotation recognizers built on it. Subclass touch handlers call setState, which hands
 * the request to the attached TouchDispatcher; with none attached, it changes the state directly
 * and runs the actions. Delayed checks go through after(), and cancelScheduledWork bumps a
 * generation counter so any timers already pending run nothing. Each subclass keeps its own
 * tracking data and clears it in reset(). Pinch and rotation share TwoFingerGestureRecognizer's
 * end handling and velocity, fed through moved().
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

namespace quorbel::ui {

using State = GestureRecognizerState;

// Empty actions are dropped, so fireActions can call every stored one without a check.
GestureRecognizer::GestureRecognizer(Action action) {
    if (action)
        actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
    if (action)
        actions_.push_back(std::move(action));
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    // When attached, the dispatcher gets the request and nothing changes here.
    if (auto dispatcher = dispatcher_.lock()) {
        dispatcher->requestState(*this, state);
        return;
    }
    // Not attached to a window's touches: states change as asked, without arbitration.
    State old = state_;
    state_ = state;
    // Actions run on a change into any state other than failed or possible; asking again for the
    // state already held runs nothing.
    if (state != State::failed && state != State::possible && old != state)
        fireActions();
}

std::shared_ptr<View> GestureRecognizer::view() const {
    return weakView_.lock();
}

void GestureRecognizer::attachToView(View* view) {
    view_ = view;
    weakView_ = view ? view->weak_from_this() : std::weak_ptr<View>{};
    // On detach, an active gesture is cancelled first; then touches and state are cleared whatever
    // the cancellation did.
    if (!view) {
        if (isActive())
            setState(State::cancelled);
        touches_.clear();
        state_ = State::possible;
        pendingState_.reset();
    }
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    // Disabling cancels an active gesture or fails a possible one while still enabled, then clears
    // touches, invalidates pending timers and lets the subclass reset.
    if (!enabled) {
        if (isActive())
            setState(State::cancelled);
        else if (state_ == State::possible)
            setState(State::failed);
        touches_.clear();
        state_ = State::possible;
        pendingState_.reset();
        cancelScheduledWork();
        reset();
    }
    enabled_ = enabled;
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (other && other.get() != this)
        requiredToFail_.push_back(other);
}

void GestureRecognizer::fireActions() {
    // An action may release the last owner or add targets, so the recognizer is kept alive and a
    // copy of the list is walked; this needs the recognizer to be owned by a shared_ptr.
    auto keep = shared_from_this();
    auto actions = actions_;
    for (auto& a : actions)
        a(*this);
}

// Mean of the window locations: touches at (0,0) and (10,20) give (5,10). No touches give the
// origin.
Point GestureRecognizer::centroid(const TouchSet& touches) const {
    if (touches.empty())
        return {};
    Point sum;
    for (const auto& t : touches)
        sum = sum + t->locationInWindow();
    return sum * (1.0 / static_cast<double>(touches.size()));
}

Point GestureRecognizer::location(const View* in) const {
    Point c = centroid(touches_);
    // With no touches it uses the last recorded location, otherwise the view's centre in window
    // coordinates.
    if (touches_.empty()) {
        if (lastLocation_)
            c = *lastLocation_;
        else if (auto v = view())
            c = v->convert(v->bounds().center(), nullptr);
    }
    return in ? in->convertFrom(c, nullptr) : c;
}

Point GestureRecognizer::locationOfTouch(int index, const View* in) const {
    // An index out of range gives the origin.
    if (index < 0 || index >= numberOfTouches())
        return {};
    return touches_[static_cast<std::size_t>(index)]->location(in);
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
// The default cancel handler cancels an active gesture and fails a possible one.
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (isActive())
        setState(State::cancelled);
    else if (state_ == State::possible)
        setState(State::failed);
}
void GestureRecognizer::reset() {}

double GestureRecognizer::now() const {
    return foundation::toSeconds(foundation::RunLoop::main().now());
}

void GestureRecognizer::after(double seconds, std::function<void()> work) {
    // The timer holds only a weak reference, and the work runs only if the recognizer still lives
    // and no cancelScheduledWork came after scheduling. This is why the subclasses' lambdas may
    // capture this.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    std::uint64_t generation = scheduleGeneration_;
    foundation::Timer::scheduledTimer(seconds, false,
                                      [weak, generation, work = std::move(work)](foundation::Timer&) {
                                          auto self = weak.lock();
                                          if (self && self->scheduleGeneration_ == generation)
                                              work();
                                      });
}

void GestureRecognizer::cancelScheduledWork() {
    ++scheduleGeneration_;
}

// MARK: Touch

Point Touch::location(const View* in) const {
    return in ? in->convertFrom(location_, nullptr) : location_;
}

Point Touch::previousLocation(const View* in) const {
    return in ? in->convertFrom(previousLocation_, nullptr) : previousLocation_;
}

// MARK: tap

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    // A new finger cancels any pending tap-interval timer, so the next tap of a multi-tap can
    // arrive. maxTouches_ keeps the most fingers down at once during this tap.
    cancelScheduledWork();
    for (const auto& t : touches)
        starts_[t->identifier()] = t->locationInWindow();
    maxTouches_ = std::max(maxTouches_, numberOfTouches());
    if (numberOfTouches() > numberOfTouchesRequired)
        setState(State::failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    for (const auto& t : touches) {
        auto it = starts_.find(t->identifier());
        if (it == starts_.end())
            continue;
        Point d = t->locationInWindow() - it->second;
        // Any finger straying more than kAllowableMovement from where it began fails the tap.
        if (std::hypot(d.x, d.y) > kAllowableMovement) {
            setState(State::failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    // The tap counts once every finger of it is up.
    if (static_cast<std::size_t>(numberOfTouches()) > touches.size())
        return;
    // Each tap must have peaked at exactly the required number of fingers: a two-finger tap where
    // only one finger ever touched fails here.
    if (maxTouches_ != numberOfTouchesRequired) {
        setState(State::failed);
        return;
    }
    ++tapsSoFar_;
    maxTouches_ = 0;
    starts_.clear();
    // For a double tap, the first tap sets tapsSoFar_ to 1 and starts the timer below; the second
    // tap's touchesBegan cancels that timer, and its end reaches 2 and recognizes.
    if (tapsSoFar_ >= numberOfTapsRequired) {
        setState(State::recognized);
        return;
    }
    // If no next tap begins within kMaximumTapInterval, the still-possible tap fails.
    after(kMaximumTapInterval, [this] {
        if (state() == State::possible)
            setState(State::failed);
    });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    setState(State::failed);
}

void TapGestureRecognizer::reset() {
    tapsSoFar_ = 0;
    maxTouches_ = 0;
    starts_.clear();
}

// MARK: long press

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    // Fingers added after the press has begun are ignored here.
    if (state() != State::possible)
        return;
    start_ = centroid(trackedTouches());
    if (numberOfTouches() > numberOfTouchesRequired) {
        setState(State::failed);
        return;
    }
    // The timer is armed only once exactly the required number of fingers is down, and it checks
    // the count again when it fires.
    if (numberOfTouches() == numberOfTouchesRequired) {
        cancelScheduledWork();
        after(minimumPressDuration, [this] {
            if (state() == State::possible && numberOfTouches() == numberOfTouchesRequired)
                setState(State::began);
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    // Before it begins, drifting more than allowableMovement from the start centroid fails the
    // press; after that, every move reports changed.
    if (state() == State::possible) {
        Point d = centroid(trackedTouches()) - start_;
        if (std::hypot(d.x, d.y) > allowableMovement)
            setState(State::failed);
    } else {
        setState(State::changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    // Lifting before the press duration has passed fails the press; afterwards, it ends the
    // gesture.
    if (state() == State::possible)
        setState(State::failed);
    else
        setState(State::ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == State::possible)
        setState(State::failed);
    else
        setState(State::cancelled);
}

void LongPressGestureRecognizer::reset() {
    start_ = {};
}

// MARK: pan

Point PanGestureRecognizer::currentCentroid() const {
    return centroid(trackedTouches());
}

// A vector maps through only the linear part of the inverse transform, with the translation
// dropped: for a view scaled by 2, a window vector of (10,0) becomes (5,0).
static Point windowVectorToView(Point v, const View* in) {
    if (!in)
        return v;
    AffineTransform t = in->transformToWindow().inverted();
    return {t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y};
}

static Point viewVectorToWindow(Point v, const View* in) {
    if (!in)
        return v;
    AffineTransform t = in->transformToWindow();
    return {t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y};
}

Point PanGestureRecognizer::translation(const View* in) const {
    if (!tracking_)
        return {};
    // The translation is the centroid's offset from origin_, measured in window space and then
    // mapped into the view.
    return windowVectorToView(currentCentroid() - origin_, in);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* in) {
    // Only the translation's base moves; the finger's speed is unchanged (sheets reset the translation on
    // every change and read the velocity when the finger lifts).
    origin_ = currentCentroid() - viewVectorToWindow(translation, in);
}

Point PanGestureRecognizer::velocity(const View* in) const {
    if (samples_.size() < 2)
        return {};
    const Sample& last = samples_.back();
    const Sample* first = &samples_.front();
    for (const auto& s : samples_) {
        if (last.time - s.time <= 0.1) {
            first = &s;
            break;
        }
    }
    if (first == &last)
        first = &samples_[samples_.size() - 2];
    double dt = last.time - first->time;
    // Equal timestamps give zero instead of dividing by zero.
    if (dt <= 0)
        return {};
    Point v = (last.centroid - first->centroid) * (1.0 / dt);
    return windowVectorToView(v, in);
}

void PanGestureRecognizer::rebase() {
    // Fingers coming or going move the centroid; keep the translation where it was.
    Point before = tracking_ ? translation(nullptr) : Point{};
    // With no fingers left, tracking_ is false and translation() reads zero.
    tracking_ = !trackedTouches().empty();
    origin_ = currentCentroid() - before;
    // Old samples are dropped because the centroid has just jumped, and velocity must not read
    // that jump as motion.
    samples_.clear();
    samples_.push_back({now(), currentCentroid()});
}

void PanGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    if (numberOfTouches() > maximumNumberOfTouches) {
        // Too many fingers fail the pan only before it has begun.
        if (state() == State::possible)
            setState(State::failed);
        return;
    }
    rebase();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    samples_.push_back({event.timestamp, currentCentroid()});
    // Only the last 32 samples are kept.
    if (samples_.size() > 32)
        samples_.erase(samples_.begin());
    if (state() == State::possible) {
        // Before beginning, the pan needs the minimum number of fingers and a movement of at least
        // kHysteresis from the origin.
        if (numberOfTouches() < minimumNumberOfTouches)
            return;
        Point d = translation(nullptr);
        if (std::hypot(d.x, d.y) >= kHysteresis)
            setState(State::began);
    } else {
        setState(State::changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    bool allUp = static_cast<std::size_t>(numberOfTouches()) <= touches.size();
    if (state() == State::possible) {
        if (allUp)
            setState(State::failed);
        return;
    }
    // The pan ends when too few fingers would remain. With a minimum of 1 and two fingers down,
    // lifting one continues the pan, and origin_ moves so the translation stays put.
    if (allUp || numberOfTouches() - static_cast<int>(touches.size()) < minimumNumberOfTouches) {
        setState(State::ended);
        return;
    }
    // Still panning with the remaining fingers.
    Point before = translation(nullptr);
    TouchSet remaining;
    for (const auto& t : trackedTouches()) {
        if (std::find(touches.begin(), touches.end(), t) == touches.end())
            remaining.push_back(t);
    }
    origin_ = centroid(remaining) - before;
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == State::possible)
        setState(State::failed);
    else
        setState(State::cancelled);
}

void PanGestureRecognizer::reset() {
    tracking_ = false;
    samples_.clear();
    origin_ = {};
}

// MARK: two fingers

Point TwoFingerGestureRecognizer::fingerSpan() const {
    // The vector from the first tracked finger to the second, in window space; zero with fewer
    // than two.
    const auto& t = trackedTouches();
    if (t.size() < 2)
        return {};
    return t[1]->locationInWindow() - t[0]->locationInWindow();
}

void TwoFingerGestureRecognizer::moved(double value, double time, bool pastHysteresis) {
    // Velocity is the change in value over elapsed time, and it is left unchanged when time has
    // not advanced.
    if (time > lastTime_)
        velocity_ = (value - lastValue_) / (time - lastTime_);
    lastValue_ = value;
    lastTime_ = time;
    if (state() == State::possible) {
        if (pastHysteresis)
            setState(State::began);
    } else {
        setState(State::changed);
    }
}

void TwoFingerGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    int remaining = numberOfTouches() - static_cast<int>(touches.size());
    // With two or more fingers left, the gesture goes on. A possible gesture with one finger still
    // down keeps waiting, while an active one calls willEnd and ends.
    if (remaining >= 2)
        return;
    if (state() == State::possible) {
        if (remaining == 0)
            setState(State::failed);
        return;
    }
    willEnd();
    setState(State::ended);
}

void TwoFingerGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state() == State::possible)
        setState(State::failed);
    else
        setState(State::cancelled);
}

// MARK: pinch

double PinchGestureRecognizer::spread() const {
    Point d = fingerSpan();
    return std::hypot(d.x, d.y);
}

// The scale is the base times the spread's ratio: a start of 100 and a spread now of 150 with base
// 1 give 1.5. With fewer than two fingers, the base is returned, frozen by willEnd.
double PinchGestureRecognizer::scale() const {
    if (startSpread_ <= 0 || numberOfTouches() < 2)
        return baseScale_;
    return baseScale_ * spread() / startSpread_;
}

void PinchGestureRecognizer::setScale(double scale) {
    baseScale_ = scale;
    // Takes the spread now as the new start so scale() returns `scale` at once.
    startSpread_ = spread();
    setLastValue(scale);
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
    if (numberOfTouches() >= 2) {
        // The current scale is read before startSpread_ changes. A finger added to an active pinch
        // keeps its scale, while a new pinch starts at 1.
        double current = scale();
        startSpread_ = spread();
        baseScale_ = state() == State::possible ? 1 : current;
        restartSampling(baseScale_, event.timestamp);
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (numberOfTouches() < 2 || startSpread_ <= 0)
        return;
    // The hysteresis is a distance in points between spreads, not a scale ratio.
    moved(scale(), event.timestamp, std::fabs(spread() - startSpread_) >= kHysteresis);
}

void PinchGestureRecognizer::willEnd() {
    baseScale_ = scale();
    startSpread_ = 0;
}

void PinchGestureRecognizer::reset() {
    startSpread_ = 0;
    baseScale_ = 1;
    resetSampling(1);
}

// MARK: rotation

double RotationGestureRecognizer::angle() const {
    Point d = fingerSpan();
    // atan2 gives an angle in (-π, π].
    return std::atan2(d.y, d.x);
}

double RotationGestureRecognizer::rotation() const {
    return baseRotation_ + unwrapped_;
}

void RotationGestureRecognizer::setRotation(double rotation) {
    baseRotation_ = rotation;
    unwrapped_ = 0;
    setLastValue(rotation);
}

void RotationGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
    if (numberOfTouches() >= 2) {
        // rotation() is read before unwrapped_ is cleared, so an active rotation keeps its value
        // when fingers change.
        if (state() != State::possible)
            baseRotation_ = rotation();
        else
            baseRotation_ = 0;
        unwrapped_ = 0;
        lastAngle_ = angle();
        restartSampling(rotation(), event.timestamp);
    }
}

void RotationGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    if (numberOfTouches() < 2)
        return;
    double a = angle();
    double delta = a - lastAngle_;
    // The step is wrapped across the atan2 seam: going from 3.1 to -3.1 gives -6.2, which becomes
    // about 0.083, so the rotation keeps rising.
    while (delta > M_PI)
        delta -= 2 * M_PI;
    while (delta < -M_PI)
        delta += 2 * M_PI;
    unwrapped_ += delta;
    lastAngle_ = a;
    // The hysteresis applies to the angle turned since the fingers were set, in radians.
    moved(rotation(), event.timestamp, std::fabs(unwrapped_) >= kHysteresis);
}

void RotationGestureRecognizer::reset() {
    baseRotation_ = 0;
    unwrapped_ = 0;
    resetSampling(0);
}

} // namespace quorbel::ui
