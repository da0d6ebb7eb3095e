/*
 * Implements a scrolling view whose content offset is the bounds origin: a pan drags that origin
 * with rubber banding, and its release hands off to a deceleration or paging motion that a display
 * link steps frame by frame. Wheel events form "runs" that act like drags and end on a timer, and
 * a pinch zooms the delegate's zoom view. The flags tracking_, dragging_, decelerating_ and
 * motion_ record what is moving the content; offset clamping after size or inset changes waits
 * until none is active. Recognisers and indicators are attached lazily, once the view is owned by
 * a shared_ptr, from didMoveToSuperview or layoutSubviews.
 */
#include "platform/ui/scroll/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/controls/Control.h"

namespace quorbel::ui {

namespace {

// Both startMotion and step read this clock, so a motion's elapsed time is measured on one
// timeline.
double nowSeconds() {
    return foundation::toSeconds(foundation::RunLoop::main().now());
}

// The phone toolkit's rubber band: the further past the edge, the less the content follows.
double rubberBandDistance(double overshoot, double dimension) {
    // A zero or negative dimension yields no displacement, which also avoids dividing by zero
    // below.
    if (dimension <= 0)
        return 0;
    double sign = overshoot < 0 ? -1 : 1;
    double x = std::fabs(overshoot);
    // Example: overshoot 100 against dimension 500 gives 1 - 1/1.11 ≈ 0.099, times 500 ≈ 49.5
    // points; the result nears the dimension but never reaches it, however far the finger goes.
    return sign * (1 - 1 / (x * 0.55 / dimension + 1)) * dimension;
}

} // namespace

// Holds touches back from the content for a moment. It never recognises: it fails after the delay, or when
// the fingers lift first, and its failure lets the held touches through.
class ScrollView::TouchDelayRecognizer : public GestureRecognizer {
public:
    // The content is kept from seeing touchesBegan while this recogniser is possible, but ends
    // reach it unheld, and nothing is cancelled in the view.
    explicit TouchDelayRecognizer(ScrollView& owner) : owner_(owner) {
        setDelaysTouchesBegan(true);
        setDelaysTouchesEnded(false);
        setCancelsTouchesInView(false);
    }
    // Only the first touchesBegan of a sequence starts the delay; later fingers join it until
    // reset. Clearing contentSawTouch_ tells panShouldBegin that the content has no touches yet.
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        GestureRecognizer::touchesBegan(touches, event);
        if (started_)
            return;
        started_ = true;
        owner_.contentSawTouch_ = false;
        after(kContentTouchDelay, [this] { letTouchesThrough(); });
    }
    // Lifting before the delay runs out releases the held touches at once, so a quick tap still
    // reaches the content.
    void touchesEnded(const TouchSet& touches, const Event& event) override {
        GestureRecognizer::touchesEnded(touches, event);
        letTouchesThrough();
    }
    // A cancelled sequence fails without marking the content as having seen touches.
    void touchesCancelled(const TouchSet& touches, const Event& event) override {
        GestureRecognizer::touchesCancelled(touches, event);
        setState(GestureRecognizerState::failed);
    }
    // Clearing started_ lets the next touch sequence start a new delay.
    void reset() override {
        GestureRecognizer::reset();
        started_ = false;
    }

private:
    // Acts only while still possible, so the timer firing after an early lift or a cancel does
    // nothing. The flag is set before failing so that a pan starting afterwards treats the content
    // as holding touches.
    void letTouchesThrough() {
        if (state() != GestureRecognizerState::possible)
            return;
        owner_.contentSawTouch_ = true;
        setState(GestureRecognizerState::failed);
    }
    ScrollView& owner_;
    bool started_ = false;
};

// Answers for the scroll view's own recognisers: whether a pan may start, and that the touch delay, pan and
// pinch run side by side.
class ScrollView::Arbiter : public GestureRecognizerDelegate {
public:
    explicit Arbiter(ScrollView& owner) : owner_(owner) {}
    // Only the pan's start is conditional; every other recogniser with this delegate may begin.
    bool gestureRecognizerShouldBegin(GestureRecognizer& r) override {
        if (&r == owner_.pan_.get())
            return owner_.panShouldBegin();
        return true;
    }
    // The delay recogniser runs alongside any recogniser on either side; otherwise only the pan
    // and pinch pair runs together.
    bool shouldRecognizeSimultaneouslyWith(GestureRecognizer& r, GestureRecognizer& other) override {
        if (&r == owner_.delay_.get() || &other == owner_.delay_.get())
            return true;
        bool rOwn = &r == owner_.pan_.get() || &r == owner_.pinch_.get();
        bool otherOwn = &other == owner_.pan_.get() || &other == owner_.pinch_.get();
        return rOwn && otherOwn;
    }

private:
    ScrollView& owner_;
};

// startMotion sets exponential and decelerating from the same argument, so decelerations always
// use the exponential approach and animated offset changes the eased curve; decelerating chooses
// the delegate callback when the motion finishes.
struct ScrollView::Motion {
    Point from;
    Point to;
    double start = 0;
    // Exponential approach at `rate` per millisecond (deceleration, paging, bouncing back), or an ease-in-out
    // curve over `duration` seconds (animated offset changes).
    bool exponential = true;
    double rate = kDecelerationRateNormal;
    double duration = 0.3;
    bool decelerating = false;
};

// Recognisers are created here but added in attachRecognizers, which needs the view to be held by
// a shared_ptr. The handler lambdas capture this raw; the view owns the recognisers.
ScrollView::ScrollView(Rect frame) : View(frame) {
    setClipsToBounds(true);
    arbiter_ = std::make_shared<Arbiter>(*this);
    pan_ = std::make_shared<PanGestureRecognizer>(
        [this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
    pan_->setDelegate(arbiter_);
    delay_ = std::make_shared<TouchDelayRecognizer>(*this);
    delay_->setDelegate(arbiter_);
}

// Runs once, and does nothing until weak_from_this can succeed. Adds the delay before the pan,
// then a pinch created by earlier zoom settings, then recognisers queued by addOwnRecognizer.
void ScrollView::attachRecognizers() {
    if (recognizersAttached_ || weak_from_this().expired())
        return;
    recognizersAttached_ = true;
    // Each indicator is a translucent, rounded, non-interactive view, hidden until
    // updateIndicators shows it.
    for (auto* slot : {&horizontalIndicator_, &verticalIndicator_}) {
        *slot = std::make_shared<View>();
        (*slot)->setBackgroundColor(Color::black().withAlphaComponent(0.35));
        (*slot)->setCornerRadius(1.5);
        (*slot)->setUserInteractionEnabled(false);
        (*slot)->setHidden(true);
        addSubview(*slot);
    }
    addGestureRecognizer(delay_);
    addGestureRecognizer(pan_);
    if (pinch_)
        addGestureRecognizer(pinch_);
    for (auto& extra : pendingRecognizers_)
        addGestureRecognizer(extra);
    pendingRecognizers_.clear();
}

// Recognisers added before attachment wait so that they land after the scroll view's own.
void ScrollView::addOwnRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (recognizersAttached_)
        addGestureRecognizer(recognizer);
    else
        pendingRecognizers_.push_back(recognizer);
}

void ScrollView::didMoveToSuperview() {
    View::didMoveToSuperview();
    attachRecognizers();
}

// Layout can come before the view has a superview, so attaching is tried here too; the pending
// clamp and indicator frames follow the base layout.
void ScrollView::layoutSubviews() {
    attachRecognizers();
    View::layoutSubviews();
    keepOffsetWithinResizedContent();
    updateIndicators();
}

// Each new subview pushes both indicators back on top; an indicator being added itself is skipped.
void ScrollView::didAddSubview(View* subview) {
    View::didAddSubview(subview);
    // The indicators stay above the content.
    for (const auto& indicator : {horizontalIndicator_, verticalIndicator_}) {
        if (indicator && indicator.get() != subview)
            bringSubviewToFront(indicator);
    }
}

// An indicator shows only while dragging, decelerating or animating, and only when content exceeds
// the bounds on that axis. Example: bounds height 400, content 1600, offset 600: track 394, length
// 98.5, fraction 0.5, top at minY + 3 + 147.75.
void ScrollView::updateIndicators() {
    if (!horizontalIndicator_ || !verticalIndicator_)
        return;
    bool scrolling = dragging_ || decelerating_ || motion_ != nullptr;
    Rect b = bounds();
    Size content = contentSize_;
    constexpr double kThickness = 3, kInset = 3, kMinimumLength = 36;
    bool vertical =
        scrolling && showsVerticalScrollIndicator && content.height > b.size.height && b.size.height > 0;
    bool horizontal =
        scrolling && showsHorizontalScrollIndicator && content.width > b.size.width && b.size.width > 0;
    // Frames and visibility change outside any enclosing animation so the indicators follow the
    // offset exactly.
    View::performWithoutAnimation([&] {
        verticalIndicator_->setHidden(!vertical);
        horizontalIndicator_->setHidden(!horizontal);
        if (vertical) {
            double track = b.size.height - 2 * kInset;
            double length = std::clamp(track * b.size.height / content.height, kMinimumLength, track);
            double range = std::max(1.0, content.height - b.size.height);
            double fraction = std::clamp(b.origin.y / range, 0.0, 1.0);
            // The bounds origin is the offset, so placing from b.minY keeps the indicator fixed on
            // screen while content scrolls.
            verticalIndicator_->setFrame({b.maxX() - kInset - kThickness,
                                          b.minY() + kInset + fraction * (track - length), kThickness,
                                          length});
        }
        if (horizontal) {
            double track = b.size.width - 2 * kInset;
            double length = std::clamp(track * b.size.width / content.width, kMinimumLength, track);
            double range = std::max(1.0, content.width - b.size.width);
            double fraction = std::clamp(b.origin.x / range, 0.0, 1.0);
            horizontalIndicator_->setFrame({b.minX() + kInset + fraction * (track - length),
                                            b.maxY() - kInset - kThickness, length, kThickness});
        }
    });
}

// The link and timer callbacks hold only weak references; invalidating them stops further firing.
ScrollView::~ScrollView() {
    if (link_)
        link_->invalidate();
    if (wheelRunEnd_)
        wheelRunEnd_->invalidate();
}

// Re-runs the zoom set-up so the pinch reflects the current scale limits.
void ScrollView::setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) {
    delegate_ = delegate;
    updateZoomRecognizer();
}

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() const {
    return pinch_;
}

// The flag is raised only on a real change and is consumed by keepOffsetWithinResizedContent at
// the next layout.
void ScrollView::setContentSize(Size size) {
    if (size != contentSize_)
        contentEdgesChanged_ = true;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    if (insets != contentInset_)
        contentEdgesChanged_ = true;
    contentInset_ = insets;
    setNeedsLayout();
}

// The pan is disabled too; scrollWheel checks scrollEnabled_ itself.
void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

// Insets let the offset go negative: a top inset of 20 allows y down to -20.
Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

// Example: content height 1000, bottom inset 10, bounds 400 gives 610. Content smaller than the
// bounds makes max equal to min, leaving no range.
Point ScrollView::maximumContentOffset() const {
    Size b = bounds().size;
    Point min = minimumContentOffset();
    return {std::max(min.x, contentSize_.width + contentInset_.right - b.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - b.height)};
}

Point ScrollView::clampOffset(Point offset) const {
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

// The clamped part is kept and only the excess is damped; with bounces off the offset stops at the
// edge.
Point ScrollView::rubberBand(Point offset) const {
    Point clamped = clampOffset(offset);
    if (!bounces)
        return clamped;
    Size b = bounds().size;
    return {clamped.x + rubberBandDistance(offset.x - clamped.x, b.width),
            clamped.y + rubberBandDistance(offset.y - clamped.y, b.height)};
}

// alwaysBounce lets the view drag even when the content fits.
bool ScrollView::canScrollHorizontally() const {
    return alwaysBounceHorizontal || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical || maximumContentOffset().y > minimumContentOffset().y;
}

// Every offset change passes through here. A size change flags the edges for re-clamping; scroll
// notifications go out only when the origin actually moved.
void ScrollView::setBounds(const Rect& newBounds) {
    const Rect old = bounds();
    if (newBounds.size != old.size)
        contentEdgesChanged_ = true;
    View::setBounds(newBounds);
    if (old.origin != bounds().origin)
        notifyScroll();
}

// keep holds the view alive in case the delegate releases it during its callback.
void ScrollView::notifyScroll() {
    if (suppressScrollNotifications_)
        return;
    auto keep = shared_from_this();
    updateIndicators();
    contentOffsetDidChange();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

// Any running motion is stopped first so it cannot overwrite the new offset. An animated call to
// the current offset starts nothing; a non-animated one sets the offset unclamped.
void ScrollView::setContentOffset(Point offset, bool animated) {
    stopScrolling();
    if (animated) {
        if (offset != contentOffset())
            startMotion(offset, false, 0, 0.3);
        return;
    }
    Rect b = bounds();
    setBounds({offset, b.size});
}

// While a finger or a motion controls the offset it is left alone; only a resting offset is
// clamped.
void ScrollView::keepRestingOffsetWithinContent() {
    if (tracking_ || dragging_ || motion_)
        return;
    const Point clamped = clampOffset(contentOffset());
    if (clamped != contentOffset())
        setBounds({clamped, bounds().size});
}

void ScrollView::keepOffsetWithinResizedContent() {
    // Left pending while something moves the content: its end brings the offset back.
    if (!contentEdgesChanged_ || tracking_ || dragging_ || motion_)
        return;
    contentEdgesChanged_ = false;
    keepRestingOffsetWithinContent();
}

// Moves as little as needed on each axis; a rect larger than the view shows its leading edge.
// Example: visible x 0–320, rect 100–500: offset becomes 180, then 100 since 100 < 180.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect visible = bounds();
    Point offset = visible.origin;
    if (rect.maxX() > visible.maxX())
        offset.x = rect.maxX() - visible.size.width;
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    if (rect.maxY() > visible.maxY())
        offset.y = rect.maxY() - visible.size.height;
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    setContentOffset(clampOffset(offset), animated);
}

// By default touches on controls are kept; touches on any other view may be cancelled by a pan.
bool ScrollView::touchesShouldCancel(View* view) {
    return dynamic_cast<Control*>(view) == nullptr;
}

// When the content has not yet received touches the pan may start freely. Otherwise every touched
// view other than this one must allow cancellation, or the content keeps the gesture.
bool ScrollView::panShouldBegin() {
    if (!scrollEnabled_ || (!canScrollHorizontally() && !canScrollVertically()))
        return false;
    bool contentHasTouches = contentSawTouch_ || !delaysContentTouches;
    if (!contentHasTouches)
        return true;
    for (const auto& touch : pan_->trackedTouches()) {
        auto view = touch->view();
        if (!view || view.get() == this)
            continue;
        if (!canCancelContentTouches || !touchesShouldCancel(view.get()))
            return false;
    }
    return true;
}

// Offsets follow the finger inversely: offset = start - translation on scrollable axes, rubber
// banded past the edges.
void ScrollView::handlePan(PanGestureRecognizer& pan) {
    auto keep = shared_from_this();
    switch (pan.state()) {
    case GestureRecognizerState::began: {
        // A wheel run under way ends before the finger takes over.
        endWheelRun();
        stopScrolling();
        dragStartOffset_ = contentOffset();
        tracking_ = true;
        dragging_ = true;
        if (auto d = delegate())
            d->scrollViewWillBeginDragging(*this);
        break;
    }
    case GestureRecognizerState::changed: {
        Point t = pan.translation(this);
        Point raw{canScrollHorizontally() ? dragStartOffset_.x - t.x : contentOffset().x,
                  canScrollVertically() ? dragStartOffset_.y - t.y : contentOffset().y};
        Rect b = bounds();
        setBounds({rubberBand(raw), b.size});
        break;
    }
    case GestureRecognizerState::ended:
    case GestureRecognizerState::cancelled: {
        Point velocity{};
        if (pan.state() == GestureRecognizerState::ended) {
            Point v = pan.velocity(this);
            // Velocity is negated, since the finger and the offset move in opposite directions,
            // and turned into points per millisecond to match the per-millisecond rate. Example:
            // -1500 pt/s becomes 1.5 pt/ms. A cancelled pan keeps zero velocity.
            velocity = {canScrollHorizontally() ? -v.x / 1000 : 0, canScrollVertically() ? -v.y / 1000 : 0};
        }
        endDragging(velocity, dragStartOffset_);
        break;
    }
    default:
        break;
    }
}

// Shared by pan release and wheel-run end. The delegate may replace the target, so it is clamped
// again afterwards.
void ScrollView::endDragging(Point velocity, Point pagingStart) {
    Point offset = contentOffset();
    Point target;
    if (isPagingEnabled) {
        target = pagingTarget(velocity, pagingStart);
    } else {
        // Sum of the geometric series of per-millisecond steps: rate 0.998 gives travel 499, so
        // 1.5 pt/ms projects 748.5 points.
        double travel = decelerationRate / (1 - decelerationRate);
        target = clampOffset({offset.x + velocity.x * travel, offset.y + velocity.y * travel});
    }
    if (auto d = delegate())
        d->scrollViewWillEndDragging(*this, velocity, target);
    target = clampOffset(target);
    tracking_ = false;
    dragging_ = false;
    bool outside = clampOffset(offset) != offset;
    // Less than 0.25 points from the target counts as arrived, matching the motion's own finish
    // test.
    bool willDecelerate = std::fabs(target.x - offset.x) > 0.25 || std::fabs(target.y - offset.y) > 0.25;
    if (auto d = delegate())
        d->scrollViewDidEndDragging(*this, willDecelerate);
    updateIndicators();
    if (willDecelerate) {
        if (auto d = delegate())
            d->scrollViewWillBeginDecelerating(*this);
        // Paging and snapping back from a rubber-banded position use the fast rate.
        double rate = isPagingEnabled || outside ? kDecelerationRateFast : decelerationRate;
        startMotion(target, true, rate, 0);
    } else {
        // With no motion to finish, the re-clamp deferred during the drag runs now that the flags
        // are cleared.
        keepOffsetWithinResizedContent();
    }
}

// The slack treats anything within 0.001 of an edge as at it. Zero delta can never move.
bool ScrollView::canMoveAlong(bool horizontal, double delta) const {
    // Less than this short of an edge counts as at it, so rounding never holds on to the wheel.
    constexpr double kEdgeSlack = 1e-3;
    const Point min = minimumContentOffset(), max = maximumContentOffset(), offset = contentOffset();
    const double at = horizontal ? offset.x : offset.y;
    if (delta > 0)
        return at < (horizontal ? max.x : max.y) - kEdgeSlack;
    if (delta < 0)
        return at > (horizontal ? min.x : min.y) + kEdgeSlack;
    return false;
}

// Non-paging views scroll by the event's raw delta.
Point ScrollView::wheelStep(const WheelEvent& event) const {
    if (!isPagingEnabled)
        return event.delta;
    // A notch of a paging view turns a page, a fraction of a notch that fraction of a page; the run ends on
    // the nearest page.
    const Size page = bounds().size;
    const Point notches = event.notches();
    // Example: page width 320 and half a notch gives 160 points.
    return {notches.x * page.width, notches.y * page.height};
}

// Returns whether the event was consumed; false lets it go elsewhere when scrolling is off,
// zooming is on, or the content is at the edge along the dominant axis.
bool ScrollView::scrollWheel(const WheelEvent& event) {
    if (!scrollEnabled_ || zooming_)
        return false;
    // A finger holds the content: the wheel moves neither it nor what lies behind it.
    if (tracking_)
        return true;
    const Point step = wheelStep(event);
    // The larger component picks the axis; a tie counts as vertical.
    const bool horizontal = std::fabs(step.x) > std::fabs(step.y);
    if (!canMoveAlong(horizontal, horizontal ? step.x : step.y))
        return false;
    auto keep = shared_from_this();
    // Only the first event of a run stops motion and reports the start of dragging; each event
    // restarts the end timer.
    if (!wheelRunEnd_) {
        stopScrolling();
        dragging_ = true;
        if (auto d = delegate())
            d->scrollViewWillBeginDragging(*this);
    }
    scheduleWheelRunEnd();
    const Point offset = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
    Point next = offset;
    // Each axis moves only if it can, clamped to the range, so the wheel never rubber bands.
    if (canMoveAlong(true, step.x))
        next.x = std::clamp(offset.x + step.x, min.x, max.x);
    if (canMoveAlong(false, step.y))
        next.y = std::clamp(offset.y + step.y, min.y, max.y);
    setBounds({next, bounds().size});
    return true;
}

// The run ends kWheelRunEnd after its last event; the weak capture keeps the timer from extending
// the view's life.
void ScrollView::scheduleWheelRunEnd() {
    if (wheelRunEnd_)
        wheelRunEnd_->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    wheelRunEnd_ = foundation::Timer::scheduledTimer(kWheelRunEnd, false, [weak](foundation::Timer&) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
            self->endWheelRun();
    });
}

// No-op outside a run. The timer is cleared before endDragging so the run is over by the time the
// delegate hears of it.
void ScrollView::endWheelRun() {
    if (!wheelRunEnd_)
        return;
    wheelRunEnd_->invalidate();
    wheelRunEnd_.reset();
    auto keep = shared_from_this();
    // Let go where the wheel left it: a paging view settles on the page nearest to it.
    endDragging({}, contentOffset());
}

// Velocity beyond ±0.2 pt/ms turns to the next page in that direction, otherwise the nearest page
// wins. Example: width 320, offset 400 (page 1.25), start page 1: velocity 0.5 gives page 2, zero
// gives page 1.
Point ScrollView::pagingTarget(Point velocity, Point startOffset) const {
    Size page = bounds().size;
    Point offset = contentOffset();
    auto axis = [](double position, double start, double v, double size) {
        if (size <= 0)
            return position;
        double current = position / size;
        double startPage = std::round(start / size);
        double target = v > 0.2    ? std::floor(current) + 1
                        : v < -0.2 ? std::ceil(current) - 1
                                   : std::round(current);
        // One page at most per swipe.
        target = std::clamp(target, startPage - 1, startPage + 1);
        return target * size;
    };
    return clampOffset({axis(offset.x, startOffset.x, velocity.x, page.width),
                        axis(offset.y, startOffset.y, velocity.y, page.height)});
}

// A new motion replaces any running one. A display link is made only when none is valid; once the
// view is gone the link invalidates itself.
void ScrollView::startMotion(Point target, bool decelerating, double rate, double duration) {
    motion_ = std::make_unique<Motion>();
    motion_->from = contentOffset();
    motion_->to = target;
    motion_->start = nowSeconds();
    motion_->exponential = decelerating;
    motion_->rate = rate;
    motion_->duration = duration;
    motion_->decelerating = decelerating;
    decelerating_ = decelerating;
    if (!link_ || !link_->isValid()) {
        std::weak_ptr<View> weak = weak_from_this();
        link_ = foundation::DisplayLink::make([weak](foundation::DisplayLink& link) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self) {
                link.invalidate();
                return;
            }
            self->step();
        });
        link_->addToMainRunLoop();
    }
}

// Without a motion the link has nothing to drive and is stopped.
void ScrollView::step() {
    if (!motion_) {
        if (link_)
            link_->invalidate();
        return;
    }
    const Motion& m = *motion_;
    double elapsed = nowSeconds() - m.start;
    Point p;
    bool done;
    if (m.exponential) {
        // The fraction left after elapsed ms is rate^ms: rate 0.99 over 100 ms leaves about 0.366
        // of the distance.
        double remaining = std::pow(m.rate, elapsed * 1000);
        p = {m.to.x - (m.to.x - m.from.x) * remaining, m.to.y - (m.to.y - m.from.y) * remaining};
        done = std::fabs(m.to.x - p.x) < 0.25 && std::fabs(m.to.y - p.y) < 0.25;
    } else {
        double t = m.duration > 0 ? std::min(1.0, elapsed / m.duration) : 1;
        // Quadratic ease-in-out: t = 0.25 gives 0.125, t = 0.75 gives 0.875. A zero duration
        // finishes on the first frame.
        double e = t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
        p = {m.from.x + (m.to.x - m.from.x) * e, m.from.y + (m.to.y - m.from.y) * e};
        done = t >= 1;
    }
    // Snapping to the target removes the sub-quarter-point remainder.
    if (done)
        p = m.to;
    Rect b = bounds();
    setBounds({p, b.size});
    if (done)
        finishMotion();
}

// decelerating is read before the motion is released, and keep preserves the view through delegate
// calls.
void ScrollView::finishMotion() {
    if (!motion_)
        return;
    bool wasDecelerating = motion_->decelerating;
    motion_.reset();
    decelerating_ = false;
    if (link_)
        link_->invalidate();
    auto keep = shared_from_this();
    keepOffsetWithinResizedContent();
    updateIndicators();
    if (auto d = delegate()) {
        if (wasDecelerating)
            d->scrollViewDidEndDecelerating(*this);
        else
            d->scrollViewDidEndScrollingAnimation(*this);
    }
}

// Interrupts without delegate callbacks, unlike finishMotion.
void ScrollView::stopScrolling() {
    motion_.reset();
    decelerating_ = false;
    if (link_)
        link_->invalidate();
    updateIndicators();
}

// Off-window, a wheel run is ended, reporting its drag end, and motion stops so the link does not
// tick.
void ScrollView::didMoveToWindow() {
    View::didMoveToWindow();
    if (!window()) {
        endWheelRun();
        stopScrolling();
    }
}

void ScrollView::setMinimumZoomScale(double scale) {
    minimumZoomScale_ = scale;
    updateZoomRecognizer();
}

void ScrollView::setMaximumZoomScale(double scale) {
    maximumZoomScale_ = scale;
    updateZoomRecognizer();
}

// The pinch is created the first time the maximum exceeds the minimum and afterwards only enabled
// or disabled.
void ScrollView::updateZoomRecognizer() {
    bool canZoom = maximumZoomScale_ > minimumZoomScale_;
    if (canZoom && !pinch_) {
        pinch_ = std::make_shared<PinchGestureRecognizer>(
            [this](GestureRecognizer& r) { handlePinch(static_cast<PinchGestureRecognizer&>(r)); });
        pinch_->setDelegate(arbiter_);
        if (recognizersAttached_)
            addGestureRecognizer(pinch_);
    }
    if (pinch_)
        pinch_->setEnabled(canZoom);
}

// Zooms about the centre of the visible area.
void ScrollView::setZoomScale(double scale, bool) {
    scale = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
    Size b = bounds().size;
    applyZoom(scale, {b.width / 2, b.height / 2});
}

// Without a zoom view, or with a non-positive scale, nothing changes. Content size comes from the
// view's untransformed bounds times the scale.
void ScrollView::applyZoom(double scale, Point focus) {
    auto d = delegate();
    auto view = d ? d->viewForZooming(*this) : nullptr;
    if (!view || scale <= 0)
        return;
    double old = zoomScale_;
    zoomScale_ = scale;
    Size base = view->bounds().size;
    view->setTransform(AffineTransform::scale(scale));
    view->setCenter({base.width * scale / 2, base.height * scale / 2});
    contentSize_ = {base.width * scale, base.height * scale};
    // The content point under the focus stays under it.
    Point offset = contentOffset();
    // Example: old scale 1, new 2, offset 0, focus 100: the point at 100 moves to 200, so the
    // offset becomes 100.
    Point next{(offset.x + focus.x) * (scale / old) - focus.x,
               (offset.y + focus.y) * (scale / old) - focus.y};
    Rect b = bounds();
    setBounds({clampOffset(next), b.size});
    d->scrollViewDidZoom(*this);
}

// Each change scales from the scale at the gesture's start; the pinch location, given in scroll
// view coordinates that include the offset, becomes a focus relative to the visible area.
void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
    auto keep = shared_from_this();
    auto d = delegate();
    auto view = d ? d->viewForZooming(*this) : nullptr;
    if (!view)
        return;
    switch (pinch.state()) {
    case GestureRecognizerState::began:
        stopScrolling();
        zooming_ = true;
        zoomStartScale_ = zoomScale_;
        d->scrollViewWillBeginZooming(*this, view.get());
        break;
    case GestureRecognizerState::changed: {
        double scale = std::clamp(zoomStartScale_ * pinch.scale(), minimumZoomScale_, maximumZoomScale_);
        Point location = pinch.location(this);
        Point offset = contentOffset();
        applyZoom(scale, {location.x - offset.x, location.y - offset.y});
        break;
    }
    case GestureRecognizerState::ended:
    case GestureRecognizerState::cancelled:
        zooming_ = false;
        d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        break;
    default:
        break;
    }
}

} // namespace quorbel::ui
