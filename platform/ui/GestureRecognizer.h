#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace quorbel::ui {

class View;
class GestureRecognizer;
class TouchDispatcher;

// Raw values as the phone toolkit's; `recognized` is `ended`.
enum class GestureRecognizerState : int {
    possible = 0,
    began = 1,
    changed = 2,
    ended = 3,
    cancelled = 4,
    failed = 5,
    recognized = 3,
};

// Optional questions a recogniser asks; every answer defaults to the toolkit's.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool shouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer& /*other*/) {
        return false;
    }
    virtual bool shouldReceive(GestureRecognizer&, const Touch&) { return true; }
};

// Turns touches on its view (and the view's subviews) into a gesture. Subclasses watch touches and move the
// state; the touch dispatcher arbitrates between recognisers (exclusive unless a delegate allows
// simultaneity, require(toFail:) ordering) and calls the actions. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action);
    void removeAllTargets() { actions_.clear(); }

    GestureRecognizerState state() const { return state_; }
    // Subclasses move the state as touches arrive; from outside, cancelled ends a running gesture (one more
    // action with cancelled follows) and failed stops a possible one.
    void setState(GestureRecognizerState state);

    std::shared_ptr<View> view() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool value) { cancelsTouchesInView_ = value; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool value) { delaysTouchesBegan_ = value; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool value) { delaysTouchesEnded_ = value; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    // This recogniser only recognises once `other` has failed.
    void requireToFail(const std::shared_ptr<GestureRecognizer>& other);

    int numberOfTouches() const { return static_cast<int>(touches_.size()); }
    // The centroid of the recogniser's touches, in `view`'s coordinates (nullptr: the window's).
    virtual Point location(const View* in) const;
    Point location(const std::shared_ptr<View>& in) const { return location(in.get()); }
    Point locationOfTouch(int index, const View* in) const;

    // Overridden by subclasses.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to possible once a gesture is over; subclasses clear their tracking here.
    virtual void reset();
    // Continuous recognisers (pan, pinch, rotation, long press) report began/changed/ended; discrete ones
    // (tap) go straight to recognized.
    virtual bool isContinuous() const { return true; }

    const TouchSet& trackedTouches() const { return touches_; }

protected:
    // Subclasses that time out (taps, long presses) read the run loop's clock and schedule work through it.
    double now() const;
    void after(double seconds, std::function<void()> work);
    void cancelScheduledWork();
    Point centroid(const TouchSet& touches) const;

private:
    friend class TouchDispatcher;
    friend class View;
    void attachToView(View* view);
    void fireActions();
    bool isActive() const {
        return state_ == GestureRecognizerState::began || state_ == GestureRecognizerState::changed;
    }
    bool isFinished() const {
        return state_ == GestureRecognizerState::ended || state_ == GestureRecognizerState::cancelled ||
               state_ == GestureRecognizerState::failed;
    }

    std::vector<Action> actions_;
    GestureRecognizerState state_ = GestureRecognizerState::possible;
    // A state a subclass asked for that waits on a recogniser this one requires to fail.
    std::optional<GestureRecognizerState> pendingState_;
    View* view_ = nullptr;
    std::weak_ptr<View> weakView_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    TouchSet touches_;
    // Where the touches were last (window coordinates), answered once they are gone.
    std::optional<Point> lastLocation_;
    // The window's dispatcher this recogniser last took touches from (it outlives the touches, not the
    // window).
    std::weak_ptr<TouchDispatcher> dispatcher_;
    std::uint64_t scheduleGeneration_ = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    // How far a finger may wander and how long between taps before the tap fails.
    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumTapInterval = 0.35;

    bool isContinuous() const override { return false; }
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    int tapsSoFar_ = 0;
    int maxTouches_ = 0;
    std::map<long, Point> starts_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration = 0.5;
    int numberOfTouchesRequired = 1;
    double allowableMovement = 10;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    Point start_;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1 << 30;
    // Movement before a pan begins.
    static constexpr double kHysteresis = 10;

    // Movement of the touches' centroid since the gesture started (or since setTranslation), in `view`'s
    // coordinate space (the window's for nullptr). Only the view's rotation/scale is applied, not its
    // position.
    Point translation(const View* in) const;
    Point translation(const std::shared_ptr<View>& in) const { return translation(in.get()); }
    void setTranslation(Point translation, const View* in);
    void setTranslation(Point translation, const std::shared_ptr<View>& in) {
        setTranslation(translation, in.get());
    }
    // Points per second in `view`'s coordinate space, from the last fraction of a second of movement.
    Point velocity(const View* in) const;
    Point velocity(const std::shared_ptr<View>& in) const { return velocity(in.get()); }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void rebase();
    Point currentCentroid() const;
    // Window-space centroid at the start, shifted whenever fingers come or go so the translation does not
    // jump.
    Point origin_;
    bool tracking_ = false;
    struct Sample {
        double time;
        Point centroid;
    };
    std::vector<Sample> samples_;
};

// The part pinch and rotation share: the span between the first two fingers, the velocity of the gesture's
// value, beginning once past a hysteresis, and ending when fewer than two fingers remain.
class TwoFingerGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    // Change of the gesture's value per second.
    double velocity() const { return velocity_; }

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Window-space vector from the first tracked finger to the second; zero with fewer than two.
    Point fingerSpan() const;
    // Starts velocity sampling from `value` at `time`.
    void restartSampling(double value, double time) {
        lastValue_ = value;
        lastTime_ = time;
    }
    // Takes the value at `time` into the velocity, then begins (once `pastHysteresis`) or reports a change.
    void moved(double value, double time, bool pastHysteresis);
    // Clears the velocity; `value` is the gesture's resting value.
    void resetSampling(double value) {
        velocity_ = 0;
        lastValue_ = value;
    }
    void setLastValue(double value) { lastValue_ = value; }
    // Called as a recognised gesture ends, before the state moves.
    virtual void willEnd() {}

private:
    double velocity_ = 0;
    double lastValue_ = 0;
    double lastTime_ = 0;
};

class PinchGestureRecognizer : public TwoFingerGestureRecognizer {
public:
    using TwoFingerGestureRecognizer::TwoFingerGestureRecognizer;
    static constexpr double kHysteresis = 8;

    // Velocity is the scale factor change per second.
    double scale() const;
    void setScale(double scale);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void willEnd() override;
    double spread() const;
    double startSpread_ = 0;
    double baseScale_ = 1;
};

class RotationGestureRecognizer : public TwoFingerGestureRecognizer {
public:
    using TwoFingerGestureRecognizer::TwoFingerGestureRecognizer;
    // Turn (radians) before a rotation begins.
    static constexpr double kHysteresis = 0.07;

    // Radians, positive clockwise on screen.
    double rotation() const;
    void setRotation(double rotation);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double angle() const;
    double baseRotation_ = 0;
    // Accumulated turn, unwrapped across ±pi.
    double unwrapped_ = 0;
    double lastAngle_ = 0;
};

} // namespace quorbel::ui
