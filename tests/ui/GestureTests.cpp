/*
 * Sends synthetic touches through the UiTest window with touch(), twoTouches() and the
 * MouseFingers helper, and steps time with advance(). Recognizers attached with add() push their
 * state as an int on every action. In the expectations below, 1 is began, 2 changed, 3 ended
 * (recognized) and 4 cancelled. Together the tests pin down how recognizers compete with each
 * other and with views and controls for the same touch: simultaneity through delegates,
 * requireToFail, inner views ahead of outer ones, touch delay and cancellation, and hit-testing
 * during layout and animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MouseFingers.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Switch.h"

namespace quorbel::ui {
namespace {

using State = GestureRecognizerState;

// Records the touches a view hears.
class TouchLogView : public View {
public:
    using View::View;
    // Phase names in arrival order, so tests can see which touches a recognizer let through, held
    // back or cancelled.
    std::vector<std::string> log;
    void touchesBegan(const TouchSet&, const Event&) override { log.push_back("began"); }
    void touchesMoved(const TouchSet&, const Event&) override { log.push_back("moved"); }
    void touchesEnded(const TouchSet&, const Event&) override { log.push_back("ended"); }
    void touchesCancelled(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
};

// Allows only the pair where r is a pinch and other is a rotation; the test installs this delegate
// on the pinch alone.
class AllowPinchWithRotation : public GestureRecognizerDelegate {
public:
    bool shouldRecognizeSimultaneouslyWith(GestureRecognizer& r, GestureRecognizer& other) override {
        return dynamic_cast<PinchGestureRecognizer*>(&r) && dynamic_cast<RotationGestureRecognizer*>(&other);
    }
};

class UiGestureTest : public testing::UiTest {
protected:
    // The 200x300 view covers every touch point the tests use.
    void SetUp() override {
        UiTest::SetUp();
        view_ = std::make_shared<TouchLogView>(Rect{0, 0, 200, 300});
        window_->addSubview(view_);
    }
    // The callback captures only the pointer, so the vector must stay alive while the recognizer
    // is attached to view_.
    template <typename R> std::shared_ptr<R> add(std::vector<int>* states) {
        auto r = std::make_shared<R>(
            [states](GestureRecognizer& g) { states->push_back(static_cast<int>(g.state())); });
        view_->addGestureRecognizer(r);
        return r;
    }
    // Sends began at `from`, then `steps` evenly spaced moves, each after `dt`, and no ended, so
    // the caller can inspect the gesture mid-flight. For example, 20 to 120 in 10 steps is 10
    // points every 10 ms, which is 1000 points per second.
    void drag(long id, Point from, Point to, int steps, double dt = 0.01) {
        touch(id, TouchPhase::began, from);
        for (int i = 1; i <= steps; ++i) {
            advance(dt);
            touch(id, TouchPhase::moved, from + (to - from) * (double(i) / steps));
        }
    }
    std::shared_ptr<TouchLogView> view_;
};

TEST_F(UiGestureTest, TapRecognisesOnceAndFailsWhenTheFingerWanders) {
    std::vector<int> states;
    auto tap = add<TapGestureRecognizer>(&states);
    // A 2-point drift between began and ended is still a tap.
    touch(1, TouchPhase::began, {50, 50});
    touch(1, TouchPhase::ended, {52, 51});
    EXPECT_EQ(states, (std::vector<int>{3})); // discrete: one action, recognized == ended
    EXPECT_EQ(tap->state(), State::possible); // reset once the touches are gone
    states.clear();

    // The 30-point move makes the tap fail, so this touch reaches the view uncancelled.
    touch(1, TouchPhase::began, {50, 50});
    touch(1, TouchPhase::moved, {80, 50});
    touch(1, TouchPhase::ended, {80, 50});
    EXPECT_TRUE(states.empty());
    // Cancelled touches reached the view instead: the tap that recognised cancelled them.
    EXPECT_EQ(view_->log, (std::vector<std::string>{"began", "cancelled", "began", "moved", "ended"}));
}

TEST_F(UiGestureTest, PanReportsTranslationAndVelocityInTheViewsSpace) {
    std::vector<int> states;
    auto pan = add<PanGestureRecognizer>(&states);
    std::vector<Point> translations;
    pan->addTarget([&](GestureRecognizer&) { translations.push_back(pan->translation(view_)); });
    drag(1, {20, 20}, {120, 20}, 10);
    // Front is began and back is changed, because the finger is still down after drag.
    EXPECT_EQ(states.front(), 1);
    EXPECT_EQ(states.back(), 2);
    EXPECT_NEAR(translations.back().x, 100, 1e-9);
    EXPECT_NEAR(pan->velocity(view_).x, 1000, 1); // 10 points per 10 ms
    // Setting the translation to zero rebases it, so the next 10-point, 5-point move reads as (10,
    // 5).
    pan->setTranslation({0, 0}, view_);
    advance(0.01);
    touch(1, TouchPhase::moved, {130, 25});
    EXPECT_NEAR(pan->translation(view_).x, 10, 1e-9);
    EXPECT_NEAR(pan->translation(view_).y, 5, 1e-9);
    EXPECT_GT(pan->velocity(view_).x, 500); // resetting the translation keeps the finger's speed
    touch(1, TouchPhase::ended, {130, 25});
    EXPECT_EQ(states.back(), 3);

    // A zoomed view sees the movement in its own (scaled) units.
    view_->setTransform(AffineTransform::scale(2));
    states.clear();
    drag(1, {20, 20}, {60, 20}, 4);
    // The 40-point window drag is 20 units in a view scaled by 2; passing nullptr reports the
    // window's 40.
    EXPECT_NEAR(pan->translation(view_).x, 20, 1e-9);
    EXPECT_NEAR(pan->translation(nullptr).x, 40, 1e-9);
    touch(1, TouchPhase::ended, {60, 20});
}

TEST_F(UiGestureTest, PanCancelledFromOutsideSendsOneCancelAndThenStaysQuiet) {
    std::vector<int> states;
    auto pan = add<PanGestureRecognizer>(&states);
    drag(1, {20, 20}, {100, 20}, 4);
    // Cancelling from outside produces exactly one action with state 4; the rest of that finger's
    // touches are ignored until it lifts.
    pan->setState(State::cancelled);
    EXPECT_EQ(states.back(), 4);
    std::size_t count = states.size();
    touch(1, TouchPhase::moved, {150, 20});
    touch(1, TouchPhase::ended, {150, 20});
    EXPECT_EQ(states.size(), count);
    EXPECT_EQ(pan->state(), State::possible);
    // The next gesture starts afresh.
    drag(1, {20, 20}, {60, 20}, 4);
    EXPECT_EQ(states[count], 1);
    EXPECT_NEAR(pan->translation(nullptr).x, 40, 1e-9);
    touch(1, TouchPhase::ended, {60, 20});
}

TEST_F(UiGestureTest, PinchAndRotationRunTogetherOnlyWhenTheDelegateAllows) {
    // Both recognizers are removed at the end of each pass, so the second pass starts with a clean
    // view.
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "simultaneous" : "exclusive");
        std::vector<int> pinchStates, rotationStates;
        auto pinch = add<PinchGestureRecognizer>(&pinchStates);
        auto rotation = add<RotationGestureRecognizer>(&rotationStates);
        auto delegate = std::make_shared<AllowPinchWithRotation>();
        if (allow)
            pinch->setDelegate(delegate);

        Point c{100, 150};
        twoTouches(TouchPhase::began, c + Point{-40, 0}, c + Point{40, 0});
        // Spread apart and turn at once: 80 -> 160 points, a quarter turn over 10 steps.
        for (int i = 1; i <= 10; ++i) {
            advance(0.01);
            // At step 10 the radius is 80 and the angle is π/2, so the fingers are 160 apart,
            // twice the starting 80, after a quarter turn.
            double r = 40 + 4.0 * i, a = M_PI / 2 * i / 10;
            Point off{r * std::cos(a), r * std::sin(a)};
            twoTouches(TouchPhase::moved, c - off, c + off);
        }
        if (allow) {
            EXPECT_EQ(pinchStates.front(), 1);
            EXPECT_EQ(rotationStates.front(), 1);
            EXPECT_NEAR(pinch->scale(), 2, 1e-9);
            EXPECT_NEAR(rotation->rotation(), M_PI / 2, 1e-9);
            // Reading and resetting, as the canvas does each step.
            pinch->setScale(1);
            rotation->setRotation(0);
            EXPECT_NEAR(pinch->scale(), 1, 1e-9);
        } else {
            // The first to begin wins; the other fails without an action.
            EXPECT_NE(pinchStates.empty(), rotationStates.empty());
        }
        twoTouches(TouchPhase::ended, c, c);
        EXPECT_EQ(pinch->state(), State::possible);
        EXPECT_EQ(rotation->state(), State::possible);
        view_->removeGestureRecognizer(pinch);
        view_->removeGestureRecognizer(rotation);
    }
}

TEST_F(UiGestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    std::vector<int> single, dbl;
    auto singleTap = add<TapGestureRecognizer>(&single);
    auto doubleTap = add<TapGestureRecognizer>(&dbl);
    doubleTap->numberOfTapsRequired = 2;
    // The single tap holds its result until the double tap fails, which happens when no second tap
    // arrives in time.
    singleTap->requireToFail(doubleTap);

    touch(1, TouchPhase::began, {50, 50});
    touch(1, TouchPhase::ended, {50, 50});
    EXPECT_TRUE(single.empty()); // waiting
    advance(0.5);                // the second tap never comes
    EXPECT_EQ(single, (std::vector<int>{3}));
    EXPECT_EQ(singleTap->location(view_), Point(50, 50)); // where the tap was, though its finger is gone
    EXPECT_TRUE(dbl.empty());

    single.clear();
    touch(1, TouchPhase::began, {50, 50});
    touch(1, TouchPhase::ended, {50, 50});
    advance(0.1);
    // A second tap 0.1 s later, one point away, completes the double tap, which makes the single
    // tap fail.
    touch(1, TouchPhase::began, {51, 50});
    touch(1, TouchPhase::ended, {51, 50});
    advance(0.5);
    EXPECT_EQ(dbl, (std::vector<int>{3}));
    EXPECT_TRUE(single.empty());
}

TEST_F(UiGestureTest, InnerViewsRecogniserWinsAndPanExcludesTap) {
    // The inner view spans 50 to 150 on both axes, so (100, 100) and the drag from (60, 60) both
    // land in it.
    auto inner = std::make_shared<View>(Rect{50, 50, 100, 100});
    view_->addSubview(inner);
    std::vector<int> outerTap, innerTap, innerPan;
    view_->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](auto& g) { outerTap.push_back(int(g.state())); }));
    inner->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([&](auto& g) { innerTap.push_back(int(g.state())); }));
    inner->addGestureRecognizer(
        std::make_shared<PanGestureRecognizer>([&](auto& g) { innerPan.push_back(int(g.state())); }));

    touch(1, TouchPhase::began, {100, 100});
    touch(1, TouchPhase::ended, {100, 100});
    // The touch does not move, so the pan never begins. The inner tap takes the touch before the
    // outer one.
    EXPECT_EQ(innerTap, (std::vector<int>{3}));
    EXPECT_TRUE(outerTap.empty());
    EXPECT_TRUE(innerPan.empty());

    innerTap.clear();
    // An 80-point drag lets the pan begin, which makes both taps fail.
    drag(1, {60, 60}, {140, 60}, 4);
    touch(1, TouchPhase::ended, {140, 60});
    EXPECT_EQ(innerPan.front(), 1);
    EXPECT_EQ(innerPan.back(), 3);
    EXPECT_TRUE(innerTap.empty());
    EXPECT_TRUE(outerTap.empty());
}

TEST_F(UiGestureTest, LongPressBeginsAfterItsDurationOnTheClock) {
    std::vector<int> states;
    auto press = add<LongPressGestureRecognizer>(&states);
    touch(1, TouchPhase::began, {50, 50});
    // After 0.3 s the press has not begun, but by 0.6 s it has, so the threshold lies between
    // them.
    advance(0.3);
    EXPECT_TRUE(states.empty());
    advance(0.3);
    EXPECT_EQ(states, (std::vector<int>{1}));
    touch(1, TouchPhase::moved, {60, 50});
    touch(1, TouchPhase::ended, {60, 50});
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));
}

TEST_F(UiGestureTest, DelaysTouchesBeganHoldsTheViewBackUntilTheRecogniserFails) {
    std::vector<int> states;
    auto pan = add<PanGestureRecognizer>(&states);
    pan->setDelaysTouchesBegan(true);
    // While the pan may still begin, the view's began is held back.
    touch(1, TouchPhase::began, {50, 50});
    EXPECT_TRUE(view_->log.empty());
    // When the pan fails, the view gets the held began followed by ended.
    touch(1, TouchPhase::ended, {51, 50}); // too short for a pan: it fails and the view gets the whole touch
    EXPECT_EQ(view_->log, (std::vector<std::string>{"began", "ended"}));
    view_->log.clear();

    drag(1, {50, 50}, {120, 50}, 4);
    touch(1, TouchPhase::ended, {120, 50});
    EXPECT_TRUE(view_->log.empty()); // the pan took it
}

TEST_F(UiGestureTest, DelegateCanRefuseToBeginAndToReceiveTouches) {
    struct Refuse : GestureRecognizerDelegate {
        bool begin = true, receive = true;
        bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
        bool shouldReceive(GestureRecognizer&, const Touch&) override { return receive; }
    };
    auto delegate = std::make_shared<Refuse>();
    std::vector<int> states;
    auto pan = add<PanGestureRecognizer>(&states);
    pan->setDelegate(delegate);
    // With begin refused the pan never reports, even though the drag is long enough.
    delegate->begin = false;
    drag(1, {20, 20}, {100, 20}, 4);
    touch(1, TouchPhase::ended, {100, 20});
    EXPECT_TRUE(states.empty());
    delegate->begin = true;
    // With receive refused the recognizer never sees the touches, so they reach the view in full.
    delegate->receive = false;
    drag(1, {20, 20}, {100, 20}, 4);
    touch(1, TouchPhase::ended, {100, 20});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(view_->log.back(), "ended");
}

TEST_F(UiGestureTest, AnEnabledControlsOwnTapWinsOverAnAncestorsSingleTap) {
    struct Case {
        std::string name;
        // Adds the touched view under `view_` at (10, 10, 60, 40); the control's action counts in `acted`.
        std::function<void(View& parent, int& acted)> place;
        bool controlActs;
    };
    auto button = [](bool enabled) {
        return [enabled](View& parent, int& acted) {
            auto b = Button::make();
            b->setFrame({10, 10, 60, 40});
            b->setEnabled(enabled);
            b->addTarget([&acted](Control&) { ++acted; }, ControlEvent::touchUpInside);
            parent.addSubview(b);
        };
    };
    auto control = [](unsigned events, bool enabled = true) {
        return [events, enabled](View& parent, int& acted) {
            auto c = std::make_shared<Control>(Rect{10, 10, 60, 40});
            c->setEnabled(enabled);
            c->addTarget([&acted](Control&) { ++acted; }, events);
            parent.addSubview(c);
        };
    };
    // Disabled controls, controls that act only on value changes, and plain views do not claim the
    // tap, so the ancestor's tap recognizes instead. A plain view inside a button counts as the
    // button.
    const std::vector<Case> cases{
        {"button", button(true), true},
        {"disabled button", button(false), false},
        {"view inside a button",
         [](View& parent, int& acted) {
             auto b = Button::make();
             b->setFrame({10, 10, 60, 40});
             b->addTarget([&acted](Control&) { ++acted; }, ControlEvent::touchUpInside);
             b->addSubview(std::make_shared<View>(Rect{0, 0, 60, 40}));
             parent.addSubview(b);
         },
         true},
        {"switch",
         [](View& parent, int& acted) {
             auto s = std::make_shared<Switch>(Rect{10, 10, 60, 40});
             s->addTarget([&acted](Control&) { ++acted; }, ControlEvent::valueChanged);
             parent.addSubview(s);
         },
         true},
        {"control acting on a tap", control(ControlEvent::touchUpInside), true},
        {"disabled control acting on a tap", control(ControlEvent::touchUpInside, false), false},
        {"control acting only on value changes", control(ControlEvent::valueChanged), false},
        {"plain view",
         [](View& parent, int&) {
             parent.addSubview(std::make_shared<View>(Rect{10, 10, 60, 40}));
         },
         false},
    };
    for (const auto& c : cases) {
        // Both lists are copied first because removing items changes the lists being walked.
        for (const auto& child : std::vector<std::shared_ptr<View>>(view_->subviews()))
            child->removeFromSuperview();
        for (const auto& r : std::vector<std::shared_ptr<GestureRecognizer>>(view_->gestureRecognizers()))
            view_->removeGestureRecognizer(r);
        std::vector<int> states;
        auto tap = add<TapGestureRecognizer>(&states);
        // Without cancelling, the control would still get its touches even if the ancestor tap
        // recognized. Any double action would then show up in the checks below.
        tap->setCancelsTouchesInView(false);
        int acted = 0;
        c.place(*view_, acted);
        touch(1, TouchPhase::began, {30, 30});
        touch(1, TouchPhase::ended, {30, 30});
        EXPECT_EQ(acted, c.controlActs ? 1 : 0) << c.name;
        EXPECT_EQ(states.empty(), c.controlActs) << c.name << ": one tap does one thing";
    }
}

TEST_F(UiGestureTest, ATouchFindsTheViewWhereAPendingLayoutPutsIt) {
    // Places its child at `x` when it lays out.
    struct SlidingLayout : View {
        using View::View;
        double x = 0;
        std::shared_ptr<TouchLogView> child = std::make_shared<TouchLogView>(Rect{0, 0, 50, 50});
        void layoutSubviews() override { child->setFrame({x, 0, 50, 50}); }
    };
    auto parent = std::make_shared<SlidingLayout>(Rect{0, 0, 200, 300});
    parent->addSubview(parent->child);
    view_->addSubview(parent);
    window_->layoutIfNeeded();
    // Layout is only marked as needed here. The touch must run the pending layout before
    // hit-testing, so the child, now at x 100 to 150, receives (120, 20).
    parent->x = 100;
    parent->setNeedsLayout();
    touch(1, TouchPhase::began, {120, 20});
    touch(1, TouchPhase::ended, {120, 20});
    EXPECT_EQ(parent->child->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(UiGestureTest, AnimatingViewsIgnoreTouchesUnlessAllowed) {
    auto button = std::make_shared<TouchLogView>(Rect{10, 10, 50, 50});
    view_->addSubview(button);
    for (bool allow : {false, true}) {
        button->log.clear();
        // During the 0.2 s animation, touches reach the animating button only if
        // allowUserInteraction is set. After 0.3 s the animation has ended and touches always
        // arrive.
        unsigned options =
            AnimationOptions::curveLinear | (allow ? AnimationOptions::allowUserInteraction : 0u);
        View::animate(0.2, 0, AnimationOptions{options}, [&] { button->setAlpha(0.5); });
        touch(1, TouchPhase::began, {20, 20});
        touch(1, TouchPhase::ended, {20, 20});
        EXPECT_EQ(button->log.empty(), !allow);
        advance(0.3);
        touch(1, TouchPhase::began, {20, 20});
        touch(1, TouchPhase::ended, {20, 20});
        EXPECT_EQ(button->log.back(), "ended");
        // Set outside an animation block, this restores alpha at once so the next pass animates
        // again.
        button->setAlpha(1);
    }
}

TEST_F(UiGestureTest, MouseButtonsPlayPinchRotationAndOneFinger) {
    std::vector<int> pinchStates, rotationStates, panStates;
    auto pinch = add<PinchGestureRecognizer>(&pinchStates);
    auto rotation = add<RotationGestureRecognizer>(&rotationStates);
    auto pan = add<PanGestureRecognizer>(&panStates);
    MouseFingers mouse;
    // Presses a mouse button, sends 5 drag steps of 10 ms each, then checks that a second press
    // during the gesture yields no touches.
    auto play = [&](MouseFingers::Button button, bool shift, Point from, Point to) {
        window_->sendTouches(mouse.press(button, shift, from));
        for (int i = 1; i <= 5; ++i) {
            advance(0.01);
            window_->sendTouches(mouse.drag(from + (to - from) * (i / 5.0)));
        }
        EXPECT_TRUE(mouse.press(MouseFingers::Button::left, false, from).empty()); // one gesture at a time
    };

    // The right button pinches; a drag of kPointsPerUnit × ln 2 is expected to give scale 2.
    play(MouseFingers::Button::right, false, {100, 150},
         {100 + MouseFingers::kPointsPerUnit * std::log(2.0), 150});
    EXPECT_EQ(pinchStates.front(), 1);
    EXPECT_NEAR(pinch->scale(), 2, 1e-9);
    EXPECT_TRUE(rotationStates.empty());
    window_->sendTouches(mouse.release({169, 150}));

    // Shift with the left button rotates, and kPointsPerUnit × 0.5 is expected to give 0.5
    // radians.
    play(MouseFingers::Button::left, true, {100, 150}, {100 + MouseFingers::kPointsPerUnit * 0.5, 150});
    EXPECT_EQ(rotationStates.front(), 1);
    EXPECT_NEAR(rotation->rotation(), 0.5, 1e-9); // clockwise on screen
    window_->sendTouches(mouse.release({150, 150}));

    // The pinch log is cleared so the next check can show that a one-finger drag does not start a
    // pinch.
    pinchStates.clear();
    play(MouseFingers::Button::left, false, {20, 20}, {80, 20});
    EXPECT_EQ(panStates.front(), 1);
    EXPECT_EQ(pan->numberOfTouches(), 1);
    EXPECT_TRUE(pinchStates.empty());
    window_->sendTouches(mouse.release({80, 20}));
    EXPECT_EQ(panStates.back(), 3);
}

} // namespace
} // namespace quorbel::ui
