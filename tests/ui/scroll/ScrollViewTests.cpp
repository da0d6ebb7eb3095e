/*
 * Drives a 200 by 300 scroll view with synthetic touches on the test clock, covering drags, flings
 * that decelerate to a projected rest, rubber-banding, paging, animated and minimal scrolling,
 * pinch zoom, and how a touch that starts on a button is shared with the scroll. A recording
 * delegate logs the callbacks in order, every reported offset, the release velocity and the
 * proposed target, and may replace that target. The drag helper sends one move per 10 ms, so the
 * step size sets the speed, and a pause before lifting makes the lift come from a still finger.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scroll/ScrollView.h"

namespace quorbel::ui {
namespace {

class RecordingScrollDelegate : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset()); }
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
    // The target is an in-out parameter: the proposed value is stored before any override, so a
    // test can check the projection even when it replaces the resting point.
    void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
        log.push_back("willEndDragging");
        velocity = v;
        proposedTarget = target;
        if (overrideTarget)
            target = *overrideTarget;
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        log.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        log.push_back("didEndScrollingAnimation");
    }
    std::shared_ptr<View> viewForZooming(ScrollView&) override { return zoomView; }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }

    std::vector<std::string> log;
    std::vector<Point> offsets;
    Point velocity;
    Point proposedTarget;
    std::optional<Point> overrideTarget;
    std::shared_ptr<View> zoomView;
    int zooms = 0;
};

class ScrollViewTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scroll_ = std::make_shared<ScrollView>(Rect{0, 0, 200, 300});
        scroll_->setContentSize({200, 3000});
        scroll_->setDelegate(delegate_);
        window_->addSubview(scroll_);
    }
    // A vertical drag of the finger from `from`, `step` points per 10 ms, `steps` times; then optionally a
    // pause before lifting.
    void drag(Point from, Point step, int steps, double pauseBeforeLift = 0) {
        touch(1, TouchPhase::began, from);
        Point at = from;
        for (int i = 0; i < steps; ++i) {
            advance(0.01);
            at = at + step;
            touch(1, TouchPhase::moved, at);
        }
        // The move at the same point after the pause gives the touch a last sample with no motion,
        // so the lift comes from a still finger and does not fling.
        if (pauseBeforeLift > 0) {
            advance(pauseBeforeLift);
            touch(1, TouchPhase::moved, at);
        }
        touch(1, TouchPhase::ended, at);
    }
    void settle(double seconds = 10) {
        for (double t = 0; t < seconds; t += 0.1)
            advance(0.1);
    }
    std::shared_ptr<RecordingScrollDelegate> delegate_ = std::make_shared<RecordingScrollDelegate>();
    std::shared_ptr<ScrollView> scroll_;
};

// Eight 20-point steps 10 ms apart move the finger 2 points per millisecond. The expected target
// adds the geometric sum v·r + v·r² + … = v·r / (1 − r) to the release offset, a per-millisecond
// velocity multiplied by the rate each millisecond, and the offsets reported on the way never go
// back.
TEST_F(ScrollViewTest, FlingDeceleratesOnTheClockToTheProjectedRestingPlace) {
    drag({100, 250}, {0, -20}, 8);
    double released = scroll_->contentOffset().y;
    EXPECT_GT(released, 100);
    ASSERT_GT(delegate_->velocity.y, 1.0); // points per millisecond, content moving down the page
    double rate = ScrollView::kDecelerationRateNormal;
    EXPECT_NEAR(delegate_->proposedTarget.y, released + delegate_->velocity.y * rate / (1 - rate), 1e-6);
    EXPECT_TRUE(scroll_->isDecelerating());
    advance(0.5);
    double partWay = scroll_->contentOffset().y;
    EXPECT_GT(partWay, released);
    EXPECT_LT(partWay, delegate_->proposedTarget.y);
    settle();
    EXPECT_FALSE(scroll_->isDecelerating());
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, delegate_->proposedTarget.y);
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"willBeginDragging", "willEndDragging",
                                                        "didEndDragging(decelerate)", "didEndDecelerating"}));
    for (std::size_t i = 1; i < delegate_->offsets.size(); ++i)
        EXPECT_GE(delegate_->offsets[i].y, delegate_->offsets[i - 1].y);
}

// The delegate's 40 replaces the projection outright; then with content 500 tall the largest
// offset is 500 − 300 = 200, and a ten-step fling from 40 stops there.
TEST_F(ScrollViewTest, DelegateMayMoveTheTargetAndFlingsStopAtTheContentEnd) {
    delegate_->overrideTarget = Point{0, 40};
    drag({100, 250}, {0, -20}, 8);
    settle();
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 40);

    delegate_->overrideTarget.reset();
    scroll_->setContentSize({200, 500});
    drag({100, 250}, {0, -20}, 10);
    settle();
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 200);
}

// The finger moves 100 points down from offset 0 but the offset stays above −100, and after the
// 0.3 s pause the lift does not fling, so the content springs back to 0. With bounces off the same
// pull leaves it at 0.
TEST_F(ScrollViewTest, DragPastTheTopRubberBandsAndBouncesBack) {
    drag({100, 50}, {0, 20}, 5, 0.3);
    EXPECT_LT(scroll_->contentOffset().y, 0);
    EXPECT_GT(scroll_->contentOffset().y, -100); // the content follows less than the finger
    settle(3);
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 0);

    scroll_->bounces = false;
    touch(1, TouchPhase::began, {100, 50});
    advance(0.01);
    touch(1, TouchPhase::moved, {100, 150});
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 0);
    touch(1, TouchPhase::ended, {100, 150});
}

// Four 200-point pages, each case starting where the one before rested: a slow 60 falls back to 0,
// a slow 125 passes half a page to 200, a quick 40 turns to 400, a quick 320 still turns one page
// to 600, and a quick 80 the other way returns to 400.
TEST_F(ScrollViewTest, PagingSettlesOnWholePagesOnePageAtMost) {
    scroll_->setContentSize({800, 300});
    scroll_->isPagingEnabled = true;
    struct Case {
        Point step;
        int steps;
        double pause;
        double page;
    };
    // Slow short drag goes back; slow long drag passes half a page; a fast flick turns one page whatever
    // its length.
    for (const Case& c : {Case{{-15, 0}, 4, 0.3, 0}, Case{{-25, 0}, 5, 0.3, 200}, Case{{-10, 0}, 4, 0, 400},
                          Case{{-40, 0}, 8, 0, 600}, Case{{40, 0}, 2, 0, 400}}) {
        drag({150, 150}, c.step, c.steps, c.pause);
        settle(3);
        EXPECT_DOUBLE_EQ(scroll_->contentOffset().x, c.page) << c.step.x << " x " << c.steps;
    }
}

// The animation starts from the current offset, so nothing moves before the clock runs. Showing
// the rect from 1000 to 1010 puts its bottom at the view's bottom, 1010 − 300 = 710; the rect from
// 800 to 810 then already lies within 710 to 1010.
TEST_F(ScrollViewTest, AnimatedOffsetReportsEveryStepAndEndsOnce) {
    scroll_->setContentOffset({0, 600}, true);
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 0);
    settle(1);
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 600);
    EXPECT_GT(delegate_->offsets.size(), 5u);
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"didEndScrollingAnimation"}));
    scroll_->scrollRectToVisible({0, 1000, 10, 10}, false);
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 710);
    scroll_->scrollRectToVisible({0, 800, 10, 10}, false);
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().y, 710);
}

// The touches start 20 points apart and end 420 apart, a scale of 21 held to the maximum 3, so
// content and zoomed view become 600 by 900; the content point 100 under the pinch centre lands at
// 300, giving an offset of 300 − 100 = 200.
TEST_F(ScrollViewTest, PinchZoomsTheDelegatesViewWithinTheScaleRange) {
    delegate_->zoomView = std::make_shared<View>(Rect{0, 0, 200, 300});
    scroll_->addSubview(delegate_->zoomView);
    scroll_->setMinimumZoomScale(1);
    scroll_->setMaximumZoomScale(3);
    twoTouches(TouchPhase::began, {90, 150}, {110, 150});
    for (int i = 1; i <= 10; ++i) {
        advance(0.01);
        twoTouches(TouchPhase::moved, {90.0 - 20 * i, 150}, {110.0 + 20 * i, 150});
    }
    twoTouches(TouchPhase::ended, {-110, 150}, {310, 150});
    EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 3);
    EXPECT_EQ(scroll_->contentSize(), (Size{600, 900}));
    EXPECT_EQ(delegate_->zoomView->frame(), (Rect{0, 0, 600, 900}));
    EXPECT_GT(delegate_->zooms, 0);
    // The pinch centre stays put: the middle of the content is still under it.
    EXPECT_NEAR(scroll_->contentOffset().x, 200, 1);
}

// A scroll view of the kind the menu rows use: a drag that starts on a control takes the touch from it.
class ControlCancellingScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    // Returning true lets the scroll view take the touch back from a control once a drag begins,
    // which the plain scroll view does not do after the hold in the test below.
    bool touchesShouldCancel(View*) override { return true; }
};

// The content is 600 wide but only as tall as the view, so scrolling is sideways only; the button
// covers 40 to 120 across and 100 to 160 down, and each event it sends is logged by name.
class ScrollContentTouchTest : public testing::UiTest {
protected:
    void build(std::shared_ptr<ScrollView> scroll) {
        scroll_ = std::move(scroll);
        scroll_->setContentSize({600, 300});
        window_->addSubview(scroll_);
        button_ = Button::make();
        button_->setFrame({40, 100, 80, 60});
        scroll_->addSubview(button_);
        button_->addTarget([this](Control&) { events_.push_back("down"); }, ControlEvent::touchDown);
        button_->addTarget([this](Control&) { events_.push_back("upInside"); }, ControlEvent::touchUpInside);
        button_->addTarget([this](Control&) { events_.push_back("cancel"); }, ControlEvent::touchCancel);
    }
    // Starts on the button's middle, optionally holds still, then moves 10 points left every 10
    // ms, 60 points in all.
    void dragFromButton(double holdFirst) {
        touch(1, TouchPhase::began, {80, 130});
        advance(holdFirst);
        for (int i = 1; i <= 6; ++i) {
            advance(0.01);
            touch(1, TouchPhase::moved, {80.0 - 10 * i, 130});
        }
        touch(1, TouchPhase::ended, {20, 130});
    }
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<Button> button_;
    std::vector<std::string> events_;
};

TEST_F(ScrollContentTouchTest, QuickTapOnAButtonInAScrollViewStillTaps) {
    build(std::make_shared<ScrollView>(Rect{0, 0, 200, 300}));
    touch(1, TouchPhase::began, {80, 130});
    EXPECT_TRUE(events_.empty()); // held back while it might become a scroll
    advance(0.05);
    touch(1, TouchPhase::ended, {80, 130});
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "upInside"}));
}

TEST_F(ScrollContentTouchTest, DragStartingOnAButtonScrollsAndNeverTaps) {
    build(std::make_shared<ScrollView>(Rect{0, 0, 200, 300}));
    dragFromButton(0);
    EXPECT_TRUE(events_.empty());
    EXPECT_GT(scroll_->contentOffset().x, 30);
}

TEST_F(ScrollContentTouchTest, AfterTheDelayAControlKeepsItsTouchUnlessTheScrollViewMayCancelIt) {
    build(std::make_shared<ScrollView>(Rect{0, 0, 200, 300}));
    dragFromButton(0.3);
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "upInside"})); // 60 points is within the slop
    EXPECT_DOUBLE_EQ(scroll_->contentOffset().x, 0);

    // The first scroll view is taken out so that the new one, built in the same place, is the one
    // the touch hits.
    events_.clear();
    scroll_->removeFromSuperview();
    build(std::make_shared<ControlCancellingScrollView>(Rect{0, 0, 200, 300}));
    dragFromButton(0.3);
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_GT(scroll_->contentOffset().x, 30);
}

} // namespace
} // namespace quorbel::ui
