#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace quorbel::ui {

class Window;

// One finger's change in an input event, in window coordinates.
struct TouchInput {
    long identifier = 0;
    TouchPhase phase = TouchPhase::began;
    Point location;
    // A mouse press with Shift held (read as the touch begins).
    bool withShift = false;
};

// Delivers touches of one window: hit testing at touch-down, the view's and its ancestors' recognisers first,
// arbitration between recognisers, then the views' own touch handling (unless a recogniser cancelled it).
class TouchDispatcher : public std::enable_shared_from_this<TouchDispatcher> {
public:
    explicit TouchDispatcher(Window& window) : window_(window) {}

    void dispatch(const std::vector<TouchInput>& changes, double timestamp);
    // Cancels every touch that is down (window hidden, interaction switched off).
    void cancelAllTouches(double timestamp);
    std::vector<std::shared_ptr<Touch>> touchesDown() const;
    bool hasTouchesDown() const { return !touches_.empty(); }

    // Called by recognisers for every state change they or their owners ask for.
    void requestState(GestureRecognizer& recognizer, GestureRecognizerState state);

private:
    void apply(GestureRecognizer& recognizer, GestureRecognizerState state);
    bool canRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) const;
    bool sharesTouches(const GestureRecognizer& a, const GestureRecognizer& b) const;
    // A single tap that lands on a control whose own action is a tap belongs to the control.
    bool givesWayToControl(const GestureRecognizer& recognizer) const;
    bool waitsForFailure(const GestureRecognizer& recognizer) const;
    void didFail(GestureRecognizer& recognizer);
    void didRecognize(GestureRecognizer& recognizer);
    void cancelTouchesForViews(GestureRecognizer& recognizer);
    void deliverToViews(const TouchSet& changed, const Event& event);
    void flushDelayedTouches(const Event& event);
    bool isDelayedByRecognizer(const Touch& touch) const;
    void resetIfDone(GestureRecognizer& recognizer);
    // Counts a touch going down soon after a tap near it as the next tap of a series (a double click).
    void countTaps(Touch& touch, double timestamp);
    void rememberTap(const Touch& touch, double timestamp);

    Window& window_;
    std::map<long, std::shared_ptr<Touch>> touches_;
    std::vector<std::shared_ptr<GestureRecognizer>> active_;
    // Touches whose touchesBegan a recogniser holds back from the view.
    std::vector<std::shared_ptr<Touch>> delayed_;
    double lastTimestamp_ = 0;
    // Where each touch down went down, and the last tap: where and when it ended and its count.
    std::map<long, Point> downAt_;
    struct Tap {
        Point location;
        double timestamp = 0;
        int count = 0;
    };
    Tap lastTap_;
};

} // namespace quorbel::ui
