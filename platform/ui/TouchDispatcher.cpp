/*
 * Routes raw touch input first to gesture recognisers and then to views, and decides how
 * recognisers move between states. dispatch turns inputs into lasting Touch objects, hit-testing
 * each new touch and collecting the recognisers of the hit view and its ancestors. It feeds each
 * active recogniser the changed touches it lists, then delivers to views, holding back
 * touchesBegan while a delaying recogniser is still possible. State changes go through
 * requestState, which checks delegate vetoes, exclusion and failure requirements; apply,
 * didRecognize and didFail then cascade failures, replay pending states, release held touches and
 * cancel view touches. touches_, active_, delayed_ and the tap memory persist across calls.
 */
#include "platform/ui/TouchDispatcher.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {

using State = GestureRecognizerState;

namespace {

// The desktop's usual double-click time and distance: how soon and how near the next tap must come.
constexpr double kMultiTapInterval = 0.4;
// A second tap's touch-down must come within this many points of where the last tap lifted. A tap
// must also lift within this distance of its own touch-down.
constexpr double kMultiTapDistance = 8;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Linear search; a touch already in the set is not added twice.
void addUnique(TouchSet& set, const std::shared_ptr<Touch>& t) {
    if (std::find(set.begin(), set.end(), t) == set.end())
        set.push_back(t);
}

// Compares addresses through the weak references; an expired entry matches no recogniser.
bool listsRecognizer(const Touch& touch, const GestureRecognizer& r) {
    return std::any_of(touch.gestureRecognizers().begin(), touch.gestureRecognizers().end(),
                       [&](const auto& w) { return w.lock().get() == &r; });
}

} // namespace

std::vector<std::shared_ptr<Touch>> TouchDispatcher::touchesDown() const {
    std::vector<std::shared_ptr<Touch>> out;
    for (auto& [id, t] : touches_)
        out.push_back(t);
    return out;
}

// Inputs that do not fit are dropped silently: a non-began phase for an unknown identifier, a
// began for an identifier already down, or any began while the window ignores interaction.
void TouchDispatcher::dispatch(const std::vector<TouchInput>& changes, double timestamp) {
    lastTimestamp_ = timestamp;
    TouchSet changed;
    for (const TouchInput& in : changes) {
        auto it = touches_.find(in.identifier);
        if (in.phase == TouchPhase::began) {
            if (it != touches_.end() || window_.isIgnoringInteractionEvents())
                continue;
            auto touch = std::make_shared<Touch>(in.identifier, in.location, timestamp);
            touch->window_ = &window_;
            touch->withShift_ = in.withShift;
            // Hit-testing sees the layout the next frame draws, not frames a pending layout pass will move.
            window_.layoutIfNeeded();
            auto hit = window_.hitTest(in.location, nullptr);
            touch->view_ = hit;
            // Walks from the hit view up to the root, so recognisers of deeper views come first in
            // both the touch's list and active_. Recognisers that are disabled, finished or
            // refused by their delegate never see this touch.
            for (auto v = hit; v; v = v->superview()) {
                for (const auto& r : v->gestureRecognizers()) {
                    if (!r->isEnabled() || r->isFinished())
                        continue;
                    if (auto d = r->delegate(); d && !d->shouldReceive(*r, *touch))
                        continue;
                    touch->recognizers_.push_back(r);
                    // weak_from_this yields an empty reference unless this dispatcher is owned by
                    // a shared_ptr.
                    r->dispatcher_ = weak_from_this();
                    if (std::find(active_.begin(), active_.end(), r) == active_.end())
                        active_.push_back(r);
                }
            }
            // The touch is stored before countTaps, so its check that touches_.size() is 1 means
            // no other finger is down.
            touches_[in.identifier] = touch;
            countTaps(*touch, timestamp);
            changed.push_back(touch);
        } else {
            if (it == touches_.end())
                continue;
            auto& touch = it->second;
            // Every later input, stationary included, shifts the old location into
            // previousLocation.
            touch->previousLocation_ = touch->location_;
            touch->location_ = in.location;
            touch->timestamp_ = timestamp;
            touch->phase_ = in.phase;
            rememberTap(*touch, timestamp);
            changed.push_back(touch);
        }
    }
    // When every input was dropped, no recogniser or view is called.
    if (changed.empty())
        return;

    Event event;
    event.timestamp = timestamp;
    // allTouches still holds touches that end in this input, because finished touches are removed
    // only after delivery.
    for (auto& [id, t] : touches_)
        event.allTouches.push_back(t);

    // Recognisers first, in the order they were collected (deepest view first).
    auto recognizers = active_;
    for (const auto& r : recognizers) {
        TouchSet began, moved, ended, cancelled;
        for (const auto& t : changed) {
            if (!listsRecognizer(*t, *r))
                continue;
            switch (t->phase()) {
            case TouchPhase::began:
                began.push_back(t);
                break;
            case TouchPhase::moved:
                moved.push_back(t);
                break;
            case TouchPhase::stationary:
                break;
            case TouchPhase::ended:
                ended.push_back(t);
                break;
            case TouchPhase::cancelled:
                cancelled.push_back(t);
                break;
            }
        }
        // Began touches join the recogniser's set even when it is disabled or finished, so
        // sharesTouches and resetIfDone see them.
        for (auto& t : began)
            addUnique(r->touches_, t);
        // Each later phase checks isFinished again, because an earlier callback in the same pass
        // may have finished the recogniser.
        if (r->isEnabled() && !r->isFinished()) {
            if (!began.empty())
                r->touchesBegan(began, event);
            if (!moved.empty() && !r->isFinished())
                r->touchesMoved(moved, event);
            if (!ended.empty() && !r->isFinished())
                r->touchesEnded(ended, event);
            if (!cancelled.empty() && !r->isFinished())
                r->touchesCancelled(cancelled, event);
        }
        if (!r->touches_.empty())
            r->lastLocation_ = r->centroid(r->touches_);
        std::erase_if(r->touches_, [](const auto& t) {
            return t->phase() == TouchPhase::ended || t->phase() == TouchPhase::cancelled;
        });
    }

    // Views are served after every recogniser. A recogniser that recognised in this pass and
    // cancels touches in its view has already marked them, so the view hears nothing of this
    // change.
    deliverToViews(changed, event);

    for (auto it = touches_.begin(); it != touches_.end();) {
        if (it->second->phase() == TouchPhase::ended || it->second->phase() == TouchPhase::cancelled) {
            it = touches_.erase(it);
        } else {
            ++it;
        }
    }
    // Recognisers that finished during this input are reset once they hold no touches.
    for (const auto& r : recognizers)
        resetIfDone(*r);
    // Only recognisers that are idle, touchless and not waiting on a pending state leave active_;
    // finished ones that still hold touches stay until reset.
    std::erase_if(active_, [](const auto& r) {
        return r->touches_.empty() && r->state() == State::possible && !r->pendingState_;
    });
}

// Example: a tap lifts at t=1.00 with count 1. The only finger goes down at t=1.30, 5 points away,
// and gets count 2. At t=1.50 (0.5 > 0.4) it would get count 1.
void TouchDispatcher::countTaps(Touch& touch, double timestamp) {
    downAt_[touch.identifier()] = touch.locationInWindow();
    const bool follows = lastTap_.count > 0 && touches_.size() == 1 &&
                         timestamp - lastTap_.timestamp <= kMultiTapInterval &&
                         distance(touch.locationInWindow(), lastTap_.location) <= kMultiTapDistance;
    touch.tapCount_ = follows ? lastTap_.count + 1 : 1;
}

void TouchDispatcher::rememberTap(const Touch& touch, double timestamp) {
    if (touch.phase() != TouchPhase::ended && touch.phase() != TouchPhase::cancelled)
        return;
    const auto down = downAt_.find(touch.identifier());
    // Only an end near its own touch-down counts as a tap. A cancel or a drag forgets the last
    // tap, so the next touch starts its count again.
    const bool tapped = touch.phase() == TouchPhase::ended && down != downAt_.end() &&
                        distance(down->second, touch.locationInWindow()) <= kMultiTapDistance;
    lastTap_ = tapped ? Tap{touch.locationInWindow(), timestamp, touch.tapCount()} : Tap{};
    if (down != downAt_.end())
        downAt_.erase(down);
}

// Goes through dispatch, so recognisers and views get the cancellation by the usual path, at each
// touch's last location.
void TouchDispatcher::cancelAllTouches(double timestamp) {
    std::vector<TouchInput> inputs;
    for (auto& [id, t] : touches_)
        inputs.push_back({id, TouchPhase::cancelled, t->locationInWindow()});
    if (!inputs.empty())
        dispatch(inputs, timestamp);
}

bool TouchDispatcher::isDelayedByRecognizer(const Touch& touch) const {
    for (const auto& w : touch.gestureRecognizers()) {
        auto r = w.lock();
        // Any single delaying recogniser that is still undecided holds the touch back.
        if (r && r->delaysTouchesBegan() && r->state() == State::possible)
            return true;
    }
    return false;
}

void TouchDispatcher::deliverToViews(const TouchSet& changed, const Event& event) {
    // Per view and phase, in the order the touches came.
    std::vector<std::pair<std::shared_ptr<View>, std::array<TouchSet, 5>>> byView;
    // Linear lookup, which keeps views in the order their first touch came.
    auto slot = [&](const std::shared_ptr<View>& v) -> std::array<TouchSet, 5>& {
        for (auto& [view, sets] : byView) {
            if (view == v)
                return sets;
        }
        byView.push_back({v, {}});
        return byView.back().second;
    };
    for (const auto& t : changed) {
        auto view = t->view();
        if (!view || t->cancelledForView_)
            continue;
        // Until touchesBegan reaches the view, a held touch is parked in delayed_ and none of its
        // phases reach the view. On release, began goes first and the current phase follows in the
        // same call, unless that phase is began.
        if (!t->beganDelivered_) {
            if (isDelayedByRecognizer(*t)) {
                addUnique(delayed_, t);
                continue;
            }
            t->beganDelivered_ = true;
            std::erase(delayed_, t);
            slot(view)[static_cast<int>(TouchPhase::began)].push_back(t);
            if (t->phase() == TouchPhase::began)
                continue;
        }
        if (t->phase() == TouchPhase::stationary)
            continue;
        slot(view)[static_cast<int>(t->phase())].push_back(t);
    }
    // Indexes 0, 1, 3 and 4 are TouchPhase began, moved, ended and cancelled. Each view gets its
    // sets in that order, and stationary touches are never sent.
    for (auto& [view, sets] : byView) {
        if (!sets[0].empty())
            view->touchesBegan(sets[0], event);
        if (!sets[1].empty())
            view->touchesMoved(sets[1], event);
        if (!sets[3].empty())
            view->touchesEnded(sets[3], event);
        if (!sets[4].empty())
            view->touchesCancelled(sets[4], event);
    }
}

void TouchDispatcher::flushDelayedTouches(const Event& event) {
    // The views now get the touchesBegan they were denied. A touch still in the dispatcher gets its current
    // phase from the dispatch in progress; one that already ended while held back gets its end here too.
    std::vector<std::pair<std::shared_ptr<View>, std::array<TouchSet, 5>>> byView;
    auto released = delayed_;
    for (const auto& t : released) {
        // Touches still held by a recogniser, cancelled for their view, or already given began are
        // left where they are.
        if (isDelayedByRecognizer(*t) || t->cancelledForView_ || t->beganDelivered_)
            continue;
        std::erase(delayed_, t);
        t->beganDelivered_ = true;
        auto view = t->view();
        if (!view)
            continue;
        auto it = std::find_if(byView.begin(), byView.end(), [&](auto& p) { return p.first == view; });
        if (it == byView.end()) {
            byView.push_back({view, {}});
            it = byView.end() - 1;
        }
        it->second[0].push_back(t);
        bool finished = t->phase() == TouchPhase::ended || t->phase() == TouchPhase::cancelled;
        if (finished && touches_.find(t->identifier()) == touches_.end()) {
            it->second[static_cast<int>(t->phase())].push_back(t);
        }
    }
    for (auto& [view, sets] : byView) {
        // Called without a check, since every view here got at least one touch in sets[0].
        view->touchesBegan(sets[0], event);
        if (!sets[3].empty())
            view->touchesEnded(sets[3], event);
        if (!sets[4].empty())
            view->touchesCancelled(sets[4], event);
    }
}

// Either recogniser's delegate can allow the pair; each delegate is asked with its own recogniser
// first.
bool TouchDispatcher::canRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) const {
    if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneouslyWith(a, b))
        return true;
    if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneouslyWith(b, a))
        return true;
    return false;
}

bool TouchDispatcher::sharesTouches(const GestureRecognizer& a, const GestureRecognizer& b) const {
    for (const auto& t : a.touches_) {
        if (std::find(b.touches_.begin(), b.touches_.end(), t) != b.touches_.end())
            return true;
    }
    return false;
}

// Applies only to a one-tap, one-finger tap recogniser. It fails when some view between the
// touched view and the recogniser's own view ownsSingleTap, so that view gets the tap instead.
bool TouchDispatcher::givesWayToControl(const GestureRecognizer& r) const {
    const auto* tap = dynamic_cast<const TapGestureRecognizer*>(&r);
    if (!tap || tap->numberOfTapsRequired != 1 || tap->numberOfTouchesRequired != 1)
        return false;
    auto owner = r.view();
    for (const auto& t : r.touches_) {
        // Between the view the finger is on and the recogniser's own view (a control's own recognisers
        // are left alone).
        for (auto v = t->view(); v && v != owner; v = v->superview()) {
            if (v->ownsSingleTap())
                return true;
        }
    }
    return false;
}

bool TouchDispatcher::waitsForFailure(const GestureRecognizer& recognizer) const {
    for (const auto& w : recognizer.requiredToFail_) {
        auto other = w.lock();
        // Only a required recogniser that is enabled, attached to a view and still undecided holds
        // this one back; a removed, failed or recognised one does not.
        if (other && other->view() && other->isEnabled() && other->state() == State::possible)
            return true;
    }
    return false;
}

// Calls for a recogniser that is still undecided, one that has recognised and one that has
// finished are each handled differently.
void TouchDispatcher::requestState(GestureRecognizer& r, State state) {
    State current = r.state();
    // Starting covers began for a continuous gesture and ended for a discrete one that recognises
    // in one step.
    bool starting = current == State::possible && (state == State::began || state == State::ended);
    if (starting) {
        // Checks run in order: the delegate veto, a control taking the tap, exclusion by an active
        // recogniser sharing a touch without permission, and then the failure requirements, which
        // only defer.
        if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) {
            apply(r, State::failed);
            return;
        }
        if (givesWayToControl(r)) {
            apply(r, State::failed);
            return;
        }
        for (const auto& other : active_) {
            if (other.get() == &r)
                continue;
            if (other->isActive() && sharesTouches(r, *other) && !canRecognizeSimultaneously(r, *other)) {
                apply(r, State::failed);
                return;
            }
        }
        if (waitsForFailure(r)) {
            // The requested state waits here; didFail replays it once no required recogniser is
            // still undecided.
            r.pendingState_ = state;
            return;
        }
        apply(r, state);
        return;
    }
    if (current == State::possible) {
        // While deferred, changed is dropped and a later ended overwrites the pending state, so a
        // gesture that began and finished while waiting is replayed as began then ended.
        if (r.pendingState_ && state == State::changed)
            return; // still waiting to begin
        if (r.pendingState_ && (state == State::ended)) {
            r.pendingState_ = State::ended;
            return;
        }
        if (state == State::cancelled || state == State::failed) {
            r.pendingState_.reset();
            apply(r, State::failed);
        }
        return;
    }
    // A recognised gesture cannot fail, so failed turns into cancelled; requests for began or
    // possible are ignored here.
    if (r.isActive()) {
        if (state == State::changed || state == State::ended || state == State::cancelled)
            apply(r, state);
        else if (state == State::failed)
            apply(r, State::cancelled);
        return;
    }
    // Finished recognisers ignore everything until they are reset.
}

void TouchDispatcher::apply(GestureRecognizer& r, State state) {
    // Holds a reference so the recogniser outlives callbacks that drop its last other owner.
    auto keep = r.shared_from_this();
    State old = r.state_;
    r.state_ = state;
    if (state == State::failed) {
        r.pendingState_.reset();
        didFail(r);
    } else {
        // Recognition effects run only when leaving possible, so changed and ended after began do
        // not repeat them.
        if (old == State::possible)
            didRecognize(r);
        r.fireActions();
    }
    // A recogniser that finishes with no touches left is reset at once; otherwise dispatch resets
    // it after its touches end.
    if (r.isFinished() && r.touches_.empty())
        resetIfDone(r);
}

void TouchDispatcher::didRecognize(GestureRecognizer& r) {
    // Recognisers sharing touches that have not recognised yet lose, unless allowed to run together.
    auto others = active_;
    for (const auto& other : others) {
        if (other.get() == &r || other->state() != State::possible)
            continue;
        if (!sharesTouches(r, *other) || canRecognizeSimultaneously(r, *other))
            continue;
        other->pendingState_.reset();
        apply(*other, State::failed);
    }
    // Recognisers that required this one to fail now fail.
    for (const auto& other : others) {
        if (other.get() == &r || other->isFinished())
            continue;
        bool requiresIt = std::any_of(other->requiredToFail_.begin(), other->requiredToFail_.end(),
                                      [&](const auto& w) { return w.lock().get() == &r; });
        if (requiresIt && other->state() == State::possible) {
            other->pendingState_.reset();
            apply(*other, State::failed);
        }
    }
    // Runs after the failure cascades, so the losers are settled before the views hear the
    // cancellation.
    if (r.cancelsTouchesInView())
        cancelTouchesForViews(r);
}

void TouchDispatcher::didFail(GestureRecognizer& r) {
    auto others = active_;
    for (const auto& other : others) {
        // Only recognisers with a deferred state are replayed, and only once none of their
        // required recognisers remains undecided.
        if (other.get() == &r || !other->pendingState_)
            continue;
        if (waitsForFailure(*other))
            continue;
        State pending = *other->pendingState_;
        other->pendingState_.reset();
        // The replay goes through requestState again, so vetoes and exclusions are checked anew. A
        // continuous recogniser whose deferred state is ended gets began, and then ended if began
        // took effect.
        requestState(*other, pending == State::ended && other->isContinuous() ? State::began : pending);
        if (pending == State::ended && other->isContinuous() && other->isActive())
            requestState(*other, State::ended);
    }
    Event event;
    event.timestamp = lastTimestamp_;
    for (auto& [id, t] : touches_)
        event.allTouches.push_back(t);
    // A failed recogniser may have been the one holding touches back, so held touches are
    // reconsidered now.
    flushDelayedTouches(event);
}

void TouchDispatcher::cancelTouchesForViews(GestureRecognizer& r) {
    std::vector<std::pair<std::shared_ptr<View>, TouchSet>> byView;
    for (const auto& t : r.touches_) {
        if (t->cancelledForView_)
            continue;
        // Marking the touch stops every later delivery of it to its view. A touch still held back
        // is only dropped from delayed_: its view never got began, so it gets no cancel either.
        t->cancelledForView_ = true;
        std::erase(delayed_, t);
        auto view = t->view();
        if (!view || !t->beganDelivered_)
            continue;
        auto it = std::find_if(byView.begin(), byView.end(), [&](auto& p) { return p.first == view; });
        if (it == byView.end())
            byView.push_back({view, {t}});
        else
            it->second.push_back(t);
    }
    Event event;
    event.timestamp = lastTimestamp_;
    for (auto& [id, t] : touches_)
        event.allTouches.push_back(t);
    for (auto& [view, set] : byView)
        view->touchesCancelled(set, event);
}

void TouchDispatcher::resetIfDone(GestureRecognizer& r) {
    if (!r.isFinished() || !r.touches_.empty())
        return;
    // The state goes back to possible and the pending state is cleared before the subclass's reset
    // runs.
    r.state_ = State::possible;
    r.pendingState_.reset();
    r.cancelScheduledWork();
    r.reset();
}

} // namespace quorbel::ui
