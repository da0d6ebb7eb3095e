#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace quorbel::foundation {
class DisplayLink;
class Timer;
} // namespace quorbel::foundation

namespace quorbel::ui {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class GestureRecognizer;

// Optional reports and questions of a scroll view. Velocities are in points per millisecond of content
// movement, as the phone toolkit gives them.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // `targetContentOffset` is where the content will come to rest; the delegate may move it.
    virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZooming(ScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView&, View* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

// Raw values as the phone toolkit's.
enum class ScrollViewContentInsetAdjustmentBehavior : int {
    automatic = 0,
    scrollableAxes = 1,
    never = 2,
    always = 3
};

// A view whose bounds origin (the content offset) moves with the finger. Scrolling, deceleration, paging
// and bouncing run on the main run loop's clock, so a virtual clock drives them in tests. Touches on the
// content are held back for a moment (delaysContentTouches) so that a drag can become a scroll first; a
// scroll that starts after the content saw the touch cancels it when touchesShouldCancel allows (by
// default for every view but controls).
//
// The wheel moves the content by the event's delta within its edges, never past them. The turns that follow
// each other with less than kWheelRunEnd between them make one run, which the delegate hears of as a drag
// let go at rest: willBeginDragging at the first turn, didScroll at each, then willEndDragging with no
// velocity and didEndDragging; a paging view then settles on the nearest page (a page a wheel notch, a
// fraction of a notch that fraction of a page).
//
// When the bounds, the content size or the inset change, an offset at rest that the content no longer
// reaches comes back to the nearest one it does at the next layout; a finger, a wheel run or a scrolling
// animation in progress keeps its offset and the content comes back once it ends.
class ScrollView : public View {
public:
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;
    static constexpr double kContentTouchDelay = 0.15;
    // Seconds without a turn of the wheel that end its run.
    static constexpr double kWheelRunEnd = 0.2;

    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate);

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    // Constraints from subviews to the scroll view's edges describe the content area, and so its size.
    bool layoutEdgesDefineContentSize() const override { return true; }
    void applyLayoutContentSize(Size size) override { setContentSize(size); }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    EdgeInsets adjustedContentInset() const { return contentInset_; }
    EdgeInsets scrollIndicatorInsets;
    ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior =
        ScrollViewContentInsetAdjustmentBehavior::automatic;
    // Scrolls the least distance that shows `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The offsets the content can rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool delaysContentTouches = true;
    bool canCancelContentTouches = true;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    double decelerationRate = kDecelerationRateNormal;

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }
    bool isZoomBouncing() const { return false; }

    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    bool bouncesZoom = true;

    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return pan_; }
    // Nil until zooming is possible (a zoom view and a scale range).
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const;

    // Whether a scroll starting now may take a touch away from `view` inside the content. Controls keep
    // their touches by default.
    virtual bool touchesShouldCancel(View* view);

    void setBounds(const Rect& bounds) override;
    // Stops any deceleration or scrolling animation where it is.
    void stopScrolling();
    // Takes the wheel when the content can move that way (the larger of the two deltas decides).
    bool scrollWheel(const WheelEvent& event) override;
    bool isWheelScrolling() const { return wheelRunEnd_ != nullptr; }

protected:
    // Recognisers of subclasses, attached with the scroll view's own once the view is owned.
    void addOwnRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void didMoveToSuperview() override;
    void layoutSubviews() override;
    // Called whenever the content offset changed, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}
    // An offset at rest that lies outside the content (the content got shorter under it) moves to the
    // nearest place the content can rest at; nothing while a finger or a scroll moves the content.
    void keepRestingOffsetWithinContent();
    void didMoveToWindow() override;

private:
    class TouchDelayRecognizer;
    class Arbiter;
    struct Motion;

    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    bool panShouldBegin();
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    Point clampOffset(Point offset) const;
    Point rubberBand(Point offset) const;
    Point pagingTarget(Point velocityPerMs, Point startOffset) const;
    // Ends a drag or a wheel run: the delegate's end-of-drag calls, then deceleration to where it rests.
    void endDragging(Point velocityPerMs, Point pagingStart);
    bool canMoveAlong(bool horizontal, double delta) const;
    Point wheelStep(const WheelEvent& event) const;
    void scheduleWheelRunEnd();
    void endWheelRun();
    void keepOffsetWithinResizedContent();
    void startMotion(Point target, bool decelerating, double rate, double duration);
    void step();
    void finishMotion();
    void applyZoom(double scale, Point focusInBounds);
    void updateZoomRecognizer();
    void notifyScroll();
    void attachRecognizers();
    void updateIndicators();
    void didAddSubview(View* subview) override;
    std::shared_ptr<View> horizontalIndicator_;
    std::shared_ptr<View> verticalIndicator_;
    bool recognizersAttached_ = false;
    std::vector<std::shared_ptr<GestureRecognizer>> pendingRecognizers_;

    std::weak_ptr<ScrollViewDelegate> delegate_;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    bool contentSawTouch_ = false;
    bool suppressScrollNotifications_ = false;
    // The bounds, content or inset changed since the offset was last brought within the content.
    bool contentEdgesChanged_ = false;
    double zoomScale_ = 1;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomStartScale_ = 1;
    Point dragStartOffset_;

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    std::shared_ptr<TouchDelayRecognizer> delay_;
    std::shared_ptr<Arbiter> arbiter_;
    std::unique_ptr<Motion> motion_;
    std::shared_ptr<foundation::DisplayLink> link_;
    std::shared_ptr<foundation::Timer> wheelRunEnd_;
};

} // namespace quorbel::ui
