/*
 * Each test changes a view property inside View::animate and then steps the UiTest fixture's clock
 * with advance(), comparing the presentation getters (what is on screen) with the plain getters
 * (the model). The model takes the new value as soon as the animation block runs, while the
 * presentation value moves along the chosen curve or spring. Completion handlers receive true once
 * the delay plus duration has passed; drain() runs queued work without moving time.
 * View::setAnimationsEnabled is global, so any test that turns animations off has to turn them
 * back on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "UiTestSupport.h"
#include "platform/ui/View.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace quorbel::ui {
namespace {

// The view sits at the window's origin with size 100x100, so every test starts with a presentation
// centre of (50, 50).
class UiAnimationTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view_ = std::make_shared<View>(Rect{0, 0, 100, 100});
        window_->addSubview(view_);
    }
    std::shared_ptr<View> view_;
};

TEST_F(UiAnimationTest, CurvesInterpolateAtChosenTimes) {
    struct Case {
        unsigned curve;
        double atQuarter, atHalf;
    };
    // Cubic-bezier curves: ease-in-out (0.42,0,0.58,1), ease-in (0.42,0,1,1), ease-out (0,0,0.58,1).
    const Case cases[] = {{AnimationOptions::curveLinear, 0.25, 0.5},
                          {AnimationOptions::curveEaseInOut, 0.129, 0.5},
                          {AnimationOptions::curveEaseIn, 0.093, 0.315},
                          {AnimationOptions::curveEaseOut, 0.378, 0.685}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        // Resetting outside any animation block applies at once, so every curve starts from 0
        // after the previous iteration finished at 1.
        view_->setAlpha(0);
        std::optional<bool> finished;
        View::animate(
            1.0, 0, AnimationOptions{c.curve}, [&] { view_->setAlpha(1); }, [&](bool f) { finished = f; });
        EXPECT_EQ(view_->alpha(), 1); // the model value changes at once
        EXPECT_EQ(view_->presentationAlpha(), 0);
        advance(0.25);
        EXPECT_NEAR(view_->presentationAlpha(), c.atQuarter, 0.002);
        advance(0.25);
        EXPECT_NEAR(view_->presentationAlpha(), c.atHalf, 0.002);
        // At 0.5 s into a 1 s animation the completion has not run, so the optional is still
        // empty.
        EXPECT_FALSE(finished);
        // This brings the total to 1.05 s, past the 1 s duration, so the animation ends and its
        // completion runs.
        advance(0.55);
        EXPECT_EQ(finished, true);
        EXPECT_EQ(view_->presentationAlpha(), 1);
        EXPECT_FALSE(view_->hasAnimations());
    }
}

// Delay 0.2 s plus duration 0.4 s: at 0.4 s the animation is half way. The frame goes from
// (0,0,100,100) to (100,0,50,100), so the centre x moves from 50 to 125 (87.5 half way) and the
// width from 100 to 50 (75). The transform's ty moves from 0 to 40 (20).
TEST_F(UiAnimationTest, DelayFrameTransformAndColourInterpolate) {
    View::animate(0.4, 0.2, AnimationOptions{AnimationOptions::curveLinear}, [&] {
        view_->setFrame({100, 0, 50, 100});
        view_->setTransform(AffineTransform::translation(0, 40));
        view_->setBackgroundColor(Color::rgba(1, 0, 0, 1));
    });
    advance(0.1); // still in the delay: the old values show
    EXPECT_EQ(view_->presentationCenter(), Point(50, 50));
    advance(0.3); // half way
    EXPECT_NEAR(view_->presentationCenter().x, 87.5, 1e-6);
    EXPECT_NEAR(view_->presentationBounds().size.width, 75, 1e-6);
    EXPECT_NEAR(view_->presentationTransform().ty, 20, 1e-6);
    EXPECT_NEAR(view_->presentationBackgroundColor()->a, 0.5, 1e-6); // from clear red to opaque red
    EXPECT_NEAR(view_->presentationBackgroundColor()->r, 1, 1e-6);
}

// The two extra numbers pick the spring form of animate. The centre x moves from 50 to 150, and
// thirty 10 ms steps cover the whole 0.3 s. An underdamped spring has to pass 150 at some sample,
// and 0.05 s later the value must sit exactly at the model value.
TEST_F(UiAnimationTest, SpringOvershootsWhenUnderdampedAndSettles) {
    View::animate(0.3, 0, 0.5, 3, AnimationOptions{}, [&] { view_->setCenter({150, 50}); });
    double peak = 0;
    for (int i = 0; i < 30; ++i) {
        advance(0.01);
        peak = std::max(peak, view_->presentationCenter().x);
    }
    EXPECT_GT(peak, 150.5);
    advance(0.05);
    EXPECT_EQ(view_->presentationCenter().x, 150);
}

TEST_F(UiAnimationTest, DisabledAnimationsApplyAtOnceAndStillComplete) {
    // The setting is global, so it is switched back on below before the second half of the test.
    View::setAnimationsEnabled(false);
    std::optional<bool> finished;
    View::animate(
        1.0, [&] { view_->setAlpha(0.2); }, [&](bool f) { finished = f; });
    EXPECT_EQ(view_->presentationAlpha(), 0.2);
    EXPECT_FALSE(finished); // the completion comes on the next turn, as with animations on
    drain();
    EXPECT_EQ(finished, true);
    View::setAnimationsEnabled(true);

    finished.reset();
    View::animate(
        1.0,
        [&] {
            // Inside an animation block this wraps only the alpha change, so alpha jumps to 0.7
            // while the centre change in the same block still animates.
            View::performWithoutAnimation([&] { view_->setAlpha(0.7); });
            view_->setCenter({60, 50});
        },
        [&](bool f) { finished = f; });
    EXPECT_EQ(view_->presentationAlpha(), 0.7);
    EXPECT_NE(view_->presentationCenter().x, 60);
    advance(1.1);
    EXPECT_EQ(finished, true);
}

// The first animation takes alpha from 1 to 0, which reads 0.5 after half its time. The second
// animation starts from that on-screen 0.5 and runs to 1, so another 0.5 s of a linear 1 s
// animation gives 0.5 + 0.5 × 0.5 = 0.75.
TEST_F(UiAnimationTest, ANewAnimationStartsFromWhatIsOnScreen) {
    View::animate(1.0, 0, AnimationOptions{AnimationOptions::curveLinear}, [&] { view_->setAlpha(0); });
    advance(0.5);
    View::animate(1.0, 0,
                  AnimationOptions{AnimationOptions::curveLinear | AnimationOptions::beginFromCurrentState},
                  [&] { view_->setAlpha(1); });
    EXPECT_NEAR(view_->presentationAlpha(), 0.5, 1e-6);
    advance(0.5);
    EXPECT_NEAR(view_->presentationAlpha(), 0.75, 1e-6);
}

// The window is 200 by 300 points. The panel spans the full width and hangs from the bottom, so a
// height of 74 puts its top at 300 − 74 = 226.
TEST_F(UiAnimationTest, ConstraintConstantChangesAnimateThroughLayoutIfNeeded) {
    auto panel = std::make_shared<View>();
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    window_->addSubview(panel);
    auto height = panel->heightAnchor().constraintEqualToConstant(74);
    LayoutConstraint::activate({panel->leadingAnchor().constraintEqualTo(window_->leadingAnchor()),
                                panel->trailingAnchor().constraintEqualTo(window_->trailingAnchor()),
                                panel->bottomAnchor().constraintEqualTo(window_->bottomAnchor()), height});
    window_->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), Rect(0, 226, 200, 74));

    // Changing the constant only marks layout as needed. The frame actually changes in the
    // layoutIfNeeded inside the animation block, which is what lets that change animate.
    height->setConstant(200);
    View::animate(0.2, 0, AnimationOptions{AnimationOptions::curveLinear},
                  [&] { window_->layoutIfNeeded(); });
    EXPECT_EQ(panel->frame(), Rect(0, 100, 200, 200));
    advance(0.1);
    // Half way through the 0.2 s linear animation the height is 74 + (200 − 74) / 2 = 137, still
    // pinned to the bottom edge at y = 300.
    EXPECT_NEAR(panel->presentationBounds().size.height, 137, 1e-6);
    EXPECT_NEAR(panel->presentationCenter().y, 300 - 137 / 2.0, 1e-6);
}

} // namespace
} // namespace quorbel::ui
