/*
 * Implements the target list and single-touch tracking for controls. One touch is followed from
 * touchesBegan through touchesMoved to touchesEnded or touchesCancelled. Along the way it calls
 * the subclass hooks beginTracking, continueTracking, endTracking and cancelTracking, and sends
 * the matching control events. Each change to highlighted, selected or enabled goes through
 * stateDidChange and a redraw. A disabled control passes touches on to View instead of tracking
 * them.
 */
#include "platform/ui/controls/Control.h"

#include <algorithm>

namespace quorbel::ui {

Control::Control(Rect frame) : View(frame) {}

// Tokens start at 1 and grow by one per call, so each returned token differs from the earlier ones
// and is never 0.
std::uint64_t Control::addTarget(Action action, unsigned events) {
    std::uint64_t token = nextToken_++;
    targets_.push_back({token, events, std::move(action)});
    return token;
}

// A token that matches nothing removes nothing; removing a target during sendActions does not
// change the pass already running, which iterates a copy.
void Control::removeTarget(std::uint64_t token) {
    std::erase_if(targets_, [&](const Target& t) { return t.token == token; });
}

// ORs the masks of all targets, e.g. one target for touchDown (1) and one for touchUpInside (64)
// give 65.
unsigned Control::allControlEvents() const {
    unsigned all = 0;
    for (const auto& t : targets_)
        all |= t.events;
    return all;
}

// Base rule: enabled and some target listens for touchDown, touchUpInside or
// primaryActionTriggered. Button and PageControl override this to depend on enabled alone.
bool Control::ownsSingleTap() const {
    constexpr unsigned tapEvents =
        ControlEvent::touchDown | ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered;
    return enabled_ && (allControlEvents() & tapEvents) != 0;
}

void Control::sendActions(unsigned events) {
    // An action may remove targets or release the control: work on a copy and keep the control alive.
    auto keep = weak_from_this().lock();
    auto targets = targets_;
    // A target registered for several of the given events still runs only once per call.
    for (const auto& t : targets) {
        if ((t.events & events) && t.action)
            t.action(*this);
    }
}

// Disabling mid-touch first calls cancelTracking with no event and clears the highlight, before
// stateDidChange; no touchCancel action is sent on this path.
void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!enabled && tracking_) {
        cancelTracking(nullptr);
        finishTracking();
    }
    stateDidChange();
    setNeedsDisplay();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

// Combines bits, e.g. a pressed, selected control gives 1 | 4 = 5; focused is never set here.
unsigned Control::state() const {
    unsigned s = ControlState::normal;
    if (highlighted_)
        s |= ControlState::highlighted;
    if (!enabled_)
        s |= ControlState::disabled;
    if (selected_)
        s |= ControlState::selected;
    return s;
}

// Grows the bounds by kTouchSlop on each side, e.g. for a 100-wide control a point at x = 160
// still counts as inside (limit 170).
bool Control::isInsideWithSlop(Point local) const {
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(local);
}

bool Control::beginTracking(const Touch&, const Event&) {
    return true;
}

bool Control::continueTracking(const Touch&, const Event&) {
    return true;
}

void Control::endTracking(const Touch*, const Event*) {}

void Control::cancelTracking(const Event*) {}

std::shared_ptr<Touch> Control::findTrackedTouch(const TouchSet& touches) const {
    for (const auto& t : touches) {
        if (t->identifier() == trackedTouch_)
            return t;
    }
    return nullptr;
}

// setHighlighted(false) only triggers stateDidChange and a redraw if the control was highlighted.
void Control::finishTracking() {
    tracking_ = false;
    touchInside_ = false;
    trackedTouch_ = -1;
    setHighlighted(false);
}

// Only the front touch of the set is tracked. A further touch while tracking, or an empty set, is
// dropped when enabled; a disabled control forwards to View.
void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    if (!enabled_ || tracking_ || touches.empty()) {
        if (!enabled_)
            View::touchesBegan(touches, event);
        return;
    }
    const auto& touch = touches.front();
    trackedTouch_ = touch->identifier();
    touchInside_ = true;
    // trackedTouch_ and touchInside_ are set before beginTracking so the subclass can read them; a
    // refusal undoes them and sends no events.
    tracking_ = beginTracking(*touch, event);
    if (!tracking_) {
        trackedTouch_ = -1;
        touchInside_ = false;
        return;
    }
    setHighlighted(true);
    unsigned events = ControlEvent::touchDown;
    // A double tap sends touchDown | touchDownRepeat = 3 in one call.
    if (touch->tapCount() > 1)
        events |= ControlEvent::touchDownRepeat;
    sendActions(events);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    auto touch = tracking_ ? findTrackedTouch(touches) : nullptr;
    if (!touch) {
        if (!enabled_)
            View::touchesMoved(touches, event);
        return;
    }
    bool wasInside = touchInside_;
    touchInside_ = isInsideWithSlop(touch->location(this));
    // The highlight follows the slop test before continueTracking runs, so the subclass sees the
    // updated isTouchInside.
    setHighlighted(touchInside_);
    // When the subclass stops tracking, it gets endTracking and no drag or touch-up events are
    // sent for this touch.
    if (!continueTracking(*touch, event)) {
        endTracking(touch.get(), &event);
        finishTracking();
        return;
    }
    unsigned events = touchInside_ ? ControlEvent::touchDragInside : ControlEvent::touchDragOutside;
    // E.g. crossing out of the slop region sends touchDragOutside | touchDragExit (8 | 32);
    // staying outside sends only touchDragOutside.
    if (wasInside != touchInside_)
        events |= touchInside_ ? ControlEvent::touchDragEnter : ControlEvent::touchDragExit;
    sendActions(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    // The same touch may be reported twice (a delayed delivery followed by the regular one); only the
    // first end counts.
    auto touch = tracking_ ? findTrackedTouch(touches) : nullptr;
    if (!touch) {
        if (!enabled_)
            View::touchesEnded(touches, event);
        return;
    }
    // The inside test runs before finishTracking, and endTracking runs while isTouchInside is
    // still valid. The actions run last, when the highlight is already off.
    bool inside = isInsideWithSlop(touch->location(this));
    endTracking(touch.get(), &event);
    finishTracking();
    sendActions(inside ? ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered
                       : ControlEvent::touchUpOutside);
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    auto touch = tracking_ ? findTrackedTouch(touches) : nullptr;
    if (!touch) {
        if (!enabled_)
            View::touchesCancelled(touches, event);
        return;
    }
    // Unlike the call from setEnabled, cancelTracking gets the event here.
    cancelTracking(&event);
    finishTracking();
    sendActions(ControlEvent::touchCancel);
}

} // namespace quorbel::ui
