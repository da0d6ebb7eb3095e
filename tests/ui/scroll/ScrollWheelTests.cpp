// The wheel over scroll views in a headless window: how far it moves them, where it stops, which view takes
// it, and what the delegate hears.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scroll/ScrollView.h"

namespace quorbel::ui {
namespace {

constexpr double kNotch = 120; // three 40-point lines

class RecordingScrollDelegate : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset()); }
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, Point v, Point&) override {
        log.push_back("willEndDragging");
        velocity = v;
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        log.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }

    std::vector<std::string> log;
    std::vector<Point> offsets;
    // Starts at −1, −1 so that a reported zero velocity can be told from none reported.
    Point velocity{-1, -1};
};

// Remembers where the wheel found it, and lets it go on.
class WheelWitness : public View {
public:
    using View::View;
    // The location is in this view's own coordinates.
    bool scrollWheel(const WheelEvent& event) override {
        locations.push_back(event.location);
        return false;
    }
    std::vector<Point> locations;
};

class ScrollWheelTest : public testing::UiTest {
protected:
    // A scroll view filling the 200 x 300 window.
    std::shared_ptr<ScrollView> addScrollView(Size content, EdgeInsets inset = {}) {
        auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 200, 300});
        scroll->setContentSize(content);
        scroll->setContentInset(inset);
        scroll->setDelegate(delegate_);
        window_->addSubview(scroll);
        return scroll;
    }
    // Sends one wheel event at the view's middle unless told otherwise, and returns whether any
    // view took it.
    bool wheel(Point delta, Point at = {100, 150}) { return window_->sendWheel({at, delta}); }
    // Longer than the pause that ends a wheel run.
    void pause() { advance(ScrollView::kWheelRunEnd + 0.05); }
    // One hundred eighty frames of a sixtieth of a second run the clock three seconds.
    void settle() {
        for (int frame = 0; frame < 180; ++frame)
            advance(1.0 / 60);
    }

    std::shared_ptr<RecordingScrollDelegate> delegate_ = std::make_shared<RecordingScrollDelegate>();
};

// With content 1000 tall the largest offset is 700: the sixth of seven notches reaches it with 600
// + 100, so the seventh is not taken, and content 1000 wide stops at 800 the same way. A turn the
// content cannot follow, up at the top, across its one direction, or over content that fits, is
// left to others. Insets 20 above and 30 below open the range to −20 through 730, and a notch up
// from 0 moves just 20 yet is still taken.
TEST_F(ScrollWheelTest, NotchesAndTouchpadStepsMoveTheContentWithinItsEdgesAndOnlyThatWay) {
    struct Case {
        const char* name;
        Size content;
        EdgeInsets inset;
        Point start;
        Point delta; // one event
        int events;
        Point expected;
        bool lastTaken; // whether the last event was taken
    };
    const Point down{0, kNotch}, up{0, -kNotch}, right{kNotch, 0}, left{-kNotch, 0};
    const Size tall{200, 1000}, wide{1000, 300};
    const Case cases[] = {
        {"three notches down", tall, {}, {0, 0}, down, 3, {0, 360}, true},
        {"notches down stop at the end", tall, {}, {0, 0}, down, 7, {0, 700}, false},
        {"notches up from the end", tall, {}, {0, 700}, up, 2, {0, 460}, true},
        {"up at the top is left to others", tall, {}, {0, 0}, up, 1, {0, 0}, false},
        {"a touchpad's steps as they come", tall, {}, {0, 100}, {0, 7.5}, 4, {0, 130}, true},
        {"sideways over vertical content", tall, {}, {0, 0}, right, 1, {0, 0}, false},
        {"right notches", wide, {}, {0, 0}, right, 2, {240, 0}, true},
        {"right notches stop at the end", wide, {}, {0, 0}, right, 8, {800, 0}, false},
        {"left notches from the end", wide, {}, {800, 0}, left, 1, {680, 0}, true},
        {"down over sideways content", wide, {}, {0, 0}, down, 1, {0, 0}, false},
        {"insets widen the range: up", tall, {20, 0, 30, 0}, {0, 0}, up, 1, {0, -20}, true},
        {"insets widen the range: down", tall, {20, 0, 30, 0}, {0, 0}, down, 8, {0, 730}, false},
        {"content that fits", {200, 300}, {}, {0, 0}, down, 1, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = addScrollView(c.content, c.inset);
        scroll->setContentOffset(c.start);
        bool taken = false;
        for (int i = 0; i < c.events; ++i)
            taken = wheel(c.delta);
        EXPECT_EQ(scroll->contentOffset(), c.expected);
        EXPECT_EQ(taken, c.lastTaken);
        pause();
        EXPECT_EQ(scroll->contentOffset(), c.expected) << "the run's end moved it";
        // Each case adds its own view, so this one is taken out before the next.
        scroll->removeFromSuperview();
    }
}

// Three notches 50 ms apart make one run, a single willBeginDragging with one offset reported per
// notch; after the pause the run ends as a drag let go at rest, with zero velocity and no
// deceleration. The notch up then begins a second run, adding three log entries, and leaves 360 −
// 120 = 240.
TEST_F(ScrollWheelTest, ARunOfTurnsIsOneDragLetGoAtRest) {
    auto scroll = addScrollView({200, 1000});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(wheel({0, kNotch}));
        advance(0.05);
    }
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(delegate_->log, std::vector<std::string>{"willBeginDragging"});
    EXPECT_EQ(delegate_->offsets, (std::vector<Point>{{0, 120}, {0, 240}, {0, 360}}));
    pause();
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    // What a finger that stops before it lifts gives.
    EXPECT_EQ(delegate_->log,
              (std::vector<std::string>{"willBeginDragging", "willEndDragging", "didEndDragging"}));
    EXPECT_EQ(delegate_->velocity, (Point{0, 0}));
    // A turn after the pause is a new run.
    ASSERT_TRUE(wheel({0, -kNotch}));
    pause();
    EXPECT_EQ(delegate_->log.size(), 6u);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 240}));
}

// Sideways content 800 wide is four pages of 200, vertical content 1200 tall four of 300. A whole
// notch turns a page and ends at rest; a quarter notch moves a quarter page, so three, 150 of 200,
// pass half and decelerate on, while one, 50, falls back. A notch across the pages' direction
// never begins a drag, so its log stays empty.
TEST_F(ScrollWheelTest, APagingViewTurnsAPageANotchAndSettlesFineStepsOnTheNearestPage) {
    struct Case {
        const char* name;
        Size content; // pages of the 200 x 300 view side by side, or one above another
        Point delta;
        int events;
        Point rest;
        std::vector<std::string> log;
    };
    const Size sideways{800, 300}, vertical{200, 1200};
    const std::vector<std::string> atRest{"willBeginDragging", "willEndDragging", "didEndDragging"};
    const std::vector<std::string> settling{"willBeginDragging", "willEndDragging",
                                            "didEndDragging(decelerate)", "didEndDecelerating"};
    const Case cases[] = {
        {"one notch", sideways, {kNotch, 0}, 1, {200, 0}, atRest},
        {"two notches", sideways, {kNotch, 0}, 2, {400, 0}, atRest},
        {"a notch down leaves sideways pages", sideways, {0, kNotch}, 1, {0, 0}, {}},
        // A quarter of a notch a step turns a quarter of a page.
        {"a notch in four fine steps", sideways, {kNotch / 4, 0}, 4, {200, 0}, atRest},
        {"fine steps past half a page", sideways, {kNotch / 4, 0}, 3, {200, 0}, settling},
        {"fine steps short of half a page", sideways, {kNotch / 4, 0}, 1, {0, 0}, settling},
        // Pages one above another turn by the view's height.
        {"two notches down", vertical, {0, kNotch}, 2, {0, 600}, atRest},
        {"a notch down in four fine steps", vertical, {0, kNotch / 4}, 4, {0, 300}, atRest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate is shared by every case, so its log is emptied first.
        delegate_->log.clear();
        auto scroll = addScrollView(c.content);
        scroll->isPagingEnabled = true;
        for (int i = 0; i < c.events; ++i)
            wheel(c.delta);
        // The pause ends the run, and settle gives any deceleration to the nearest page time to
        // finish.
        pause();
        settle();
        EXPECT_EQ(scroll->contentOffset(), c.rest);
        EXPECT_EQ(delegate_->log, c.log);
        scroll->removeFromSuperview();
    }
}

TEST_F(ScrollWheelTest, TheDeepestViewThatCanMoveThatWayTakesIt) {
    // A page that scrolls down holding a strip that scrolls sideways, with a button on the strip.
    auto page = addScrollView({200, 1000});
    auto strip = std::make_shared<ScrollView>(Rect{0, 50, 200, 100});
    strip->setContentSize({600, 100});
    page->addSubview(strip);
    auto button = Button::make();
    button->setFrame({20, 10, 80, 80});
    int taps = 0;
    button->addTarget([&taps](Control&) { ++taps; }, ControlEvent::touchUpInside);
    strip->addSubview(button);
    auto witness = std::make_shared<WheelWitness>(Rect{10, 10, 40, 40});
    button->addSubview(witness);
    const Point overButton{50, 90}; // 20 + 10 + 20 across, 50 + 10 + 10 + 20 down: the witness
    ASSERT_EQ(window_->hitTest(overButton, nullptr), witness);

    EXPECT_TRUE(wheel({kNotch, 0}, overButton));
    EXPECT_EQ(strip->contentOffset(), (Point{120, 0}));
    EXPECT_EQ(page->contentOffset(), (Point{0, 0}));
    // The notch passes through the witness, which returns false, to the strip, the deepest view
    // here that can move sideways; the witness saw the point at 50 − 20 − 10 = 20 across and 90 −
    // 50 − 10 − 10 = 20 down.
    ASSERT_EQ(witness->locations.size(), 1u);
    EXPECT_EQ(witness->locations[0], (Point{20, 20}));

    // The strip moved: the point is now over the page beside the button; the wheel down is the page's.
    EXPECT_TRUE(wheel({0, kNotch}, overButton));
    EXPECT_EQ(page->contentOffset(), (Point{0, 120}));
    EXPECT_EQ(strip->contentOffset(), (Point{120, 0}));

    // At the strip's end a sideways wheel goes up to the page, which cannot move sideways either.
    strip->setContentOffset({400, 0});
    const Point overStrip = strip->convert(Point{500, 50}, nullptr);
    EXPECT_FALSE(wheel({kNotch, 0}, overStrip));
    EXPECT_EQ(strip->contentOffset(), (Point{400, 0}));
    EXPECT_EQ(page->contentOffset(), (Point{0, 120}));
    // With pending work run, the wheels have left the button untapped and no touch down.
    drain();
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(window_->touchDispatcher().hasTouchesDown());
}

// The tap view covers 0 to 100 down and the cover 150 to 300, so the scroll view shows only from
// 100 to 150. A wheel over either other view is not taken even where the scroll view lies behind,
// a disabled scroll view or a window ignoring interaction takes none, and the wheel never fires
// the tap recognizer.
TEST_F(ScrollWheelTest, AWheelOverWhatDoesNotScrollDoesNothing) {
    auto scroll = addScrollView({200, 1000});
    int taps = 0;
    auto tapped = std::make_shared<View>(Rect{0, 0, 200, 100});
    tapped->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&taps](GestureRecognizer&) { ++taps; }));
    window_->addSubview(tapped);
    // A screen presented over the lower part of the scroll view hides it from the wheel.
    auto cover = std::make_shared<View>(Rect{0, 150, 200, 150});
    window_->addSubview(cover);

    EXPECT_FALSE(wheel({0, kNotch}, {100, 50}));
    EXPECT_FALSE(wheel({0, kNotch}, {100, 200}));
    EXPECT_TRUE(wheel({0, kNotch}, {100, 120})) << "between the two, the scroll view shows";
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));

    scroll->setScrollEnabled(false);
    EXPECT_FALSE(wheel({0, kNotch}, {100, 120}));
    scroll->setScrollEnabled(true);
    window_->beginIgnoringInteractionEvents();
    EXPECT_FALSE(wheel({0, kNotch}, {100, 120}));
    window_->endIgnoringInteractionEvents();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));
    advance(1);
    EXPECT_EQ(taps, 0);
}

TEST_F(ScrollWheelTest, AFingerOnTheContentHoldsItAgainstTheWheelAndADragEndsAWheelRunFirst) {
    auto scroll = addScrollView({200, 1000});
    ASSERT_TRUE(wheel({0, kNotch}));
    // A drag starts within the run.
    touch(1, TouchPhase::began, {100, 200});
    for (int step = 1; step <= 5; ++step) {
        advance(0.01);
        touch(1, TouchPhase::moved, {100, 200.0 - 10 * step});
    }
    ASSERT_TRUE(scroll->isTracking());
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"willBeginDragging", "willEndDragging",
                                                        "didEndDragging", "willBeginDragging"}));
    const Point held = scroll->contentOffset();
    EXPECT_TRUE(wheel({0, kNotch})) << "taken, so nothing behind moves either";
    EXPECT_EQ(scroll->contentOffset(), held);
    advance(0.5);
    touch(1, TouchPhase::moved, {100, 150});
    touch(1, TouchPhase::ended, {100, 150});
    settle();
    // Once the finger lifts and the content settles, no wheel run remains.
    EXPECT_FALSE(scroll->isWheelScrolling());
}

} // namespace
} // namespace quorbel::ui
