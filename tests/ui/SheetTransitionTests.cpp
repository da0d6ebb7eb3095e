/*
 * Tests the animator-pair transitioning delegate and the sheet slide animator. The delegate tests
 * call its factory methods directly and check the direction, freshness and optional presentation
 * controller of what they return. The fixture tests present and dismiss a TestSheet on UiTest's
 * headless 200 × 300 window, step the virtual clock with advance and read the presentation-layer
 * transform and alpha between steps. Because kTiming's phases end at different times, each advance
 * lands between two phase ends, so every check sees exactly one phase over and the next still
 * running.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SheetTestSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/AnimationSystem.h"
#include "platform/ui/AnimatorPairTransitioningDelegate.h"
#include "platform/ui/SheetSlideAnimator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {
namespace {

using testing::kBelowScreen;
using testing::kTiming;
using testing::makeSheetTransitions;
using testing::TestSheet;

// Fails the test, and not only returns false, when the animator is not a SheetSlideAnimator, so a
// null or foreign animator cannot pass as a dismissal.
bool isPresenting(const std::shared_ptr<ViewControllerAnimatedTransitioning>& animator) {
    auto sheetAnimator = std::dynamic_pointer_cast<SheetSlideAnimator>(animator);
    EXPECT_TRUE(sheetAnimator);
    return sheetAnimator && sheetAnimator->isPresentation;
}

TEST(AnimatorPairTransitioningDelegateTest, HandsOutANewAnimatorOfTheRightDirectionEachTime) {
    auto transitions = makeSheetTransitions();
    auto sheet = std::make_shared<TestSheet>();
    auto first = transitions->animationControllerForPresented(sheet, nullptr, nullptr);
    auto second = transitions->animationControllerForPresented(sheet, nullptr, nullptr);
    EXPECT_TRUE(isPresenting(first));
    // Each call runs the factory again, so two presentations never share an animator.
    EXPECT_NE(first, second);
    EXPECT_FALSE(isPresenting(transitions->animationControllerForDismissed(sheet)));
    // The reported duration is kTiming.reported, 0.6, not the 0.4 s the panel actually takes.
    EXPECT_DOUBLE_EQ(first->transitionDuration(nullptr), 0.6);
}

TEST(AnimatorPairTransitioningDelegateTest,
     PlacesThePresentedControllerOnlyWhenGivenAPresentationController) {
    auto sheet = std::make_shared<TestSheet>();
    auto presenter = std::make_shared<ViewController>();
    // makeSheetTransitions passes only the two animator factories, so with no
    // presentation-controller factory the delegate answers null.
    EXPECT_EQ(makeSheetTransitions()->presentationControllerForPresented(sheet, presenter, presenter),
              nullptr);

    // Null animator factories are why animationControllerForPresented returns null below.
    AnimatorPairTransitioningDelegate placing(
        nullptr, nullptr, [](const auto& presented, const auto& presenting) {
            return std::make_shared<PresentationController>(presented, presenting);
        });
    auto controller = placing.presentationControllerForPresented(sheet, presenter, presenter);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->presentedViewController(), sheet);
    EXPECT_EQ(controller->presentingViewController(), presenter);
    // The factory runs on every call, so a second call yields a different controller.
    EXPECT_NE(placing.presentationControllerForPresented(sheet, presenter, presenter), controller);
    EXPECT_EQ(placing.animationControllerForPresented(sheet, presenter, presenter), nullptr); // the default
}

class SheetSlideAnimatorTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window_->setRootViewController(root_);
        sheet_->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
        sheet_->transitioningDelegate = transitions_;
    }
    // The panel's animated vertical offset: kBelowScreen, 120, when fully hidden and 0 at rest at
    // y 200.
    double panelOffset() const { return sheet_->panel->presentationTransform().ty; }

    std::shared_ptr<ViewController> root_ = std::make_shared<ViewController>();
    std::shared_ptr<TestSheet> sheet_ = std::make_shared<TestSheet>();
    std::shared_ptr<AnimatorPairTransitioningDelegate> transitions_ = makeSheetTransitions();
};

TEST_F(SheetSlideAnimatorTest, PresentingSlidesThePanelUpFromBelowTheScreenOverAFadingInBackdrop) {
    bool presented = false;
    root_->present(sheet_, true, [&] { presented = true; });
    // One millisecond into the 0.4 s slide the panel has barely left its 120 pt start, hence the 1
    // pt tolerance.
    advance(0.001);
    EXPECT_NEAR(panelOffset(), kBelowScreen, 1);
    EXPECT_LT(sheet_->backdrop->presentationAlpha(), 0.05);
    EXPECT_EQ(sheet_->handle->presentationTransform(), sheet_->panel->presentationTransform());
    EXPECT_EQ(sheet_->view()->frame(), window_->bounds());

    // At 0.201 s the 0.2 s backdrop fade is over but the 0.4 s slide is not, so alpha is exactly 1
    // while the offset is still above 0 and the completion has not run.
    advance(0.2);
    EXPECT_DOUBLE_EQ(sheet_->backdrop->presentationAlpha(), 1.0);
    EXPECT_GT(panelOffset(), 0.0);
    EXPECT_EQ(sheet_->handle->presentationTransform(), sheet_->panel->presentationTransform());
    EXPECT_FALSE(presented);

    // At 0.401 s the panel phase has ended, and the completion runs with it.
    advance(0.2);
    EXPECT_DOUBLE_EQ(panelOffset(), 0.0);
    EXPECT_DOUBLE_EQ(sheet_->handle->presentationTransform().ty, 0.0);
    EXPECT_TRUE(presented); // with the panel, long before the reported 0.6 s
    // Only the transform was animated, so the panel's window position is its unmoved frame.
    EXPECT_EQ(sheet_->panel->convert(sheet_->panel->bounds(), nullptr), Rect(0, 200, 200, 100));
}

TEST_F(SheetSlideAnimatorTest, DismissingKeepsTheBackdropForItsDelayAndEndsWithThePanelBelowTheScreen) {
    root_->present(sheet_, true);
    // 0.5 s is past the 0.4 s presentation, so the dismissal starts from the rest state.
    advance(0.5);
    bool dismissed = false;
    sheet_->dismiss(true, [&] { dismissed = true; });
    // 0.09 s is still inside the 0.1 s backdrop delay, so the backdrop is untouched.
    advance(0.09);
    EXPECT_DOUBLE_EQ(sheet_->backdrop->presentationAlpha(), 1.0);
    EXPECT_GT(panelOffset(), 0.0);
    // At 0.21 s the delay and the 0.1 s fade (ending at 0.2) are over, but the 0.3 s panel slide
    // is not.
    advance(0.12);
    EXPECT_DOUBLE_EQ(sheet_->backdrop->presentationAlpha(), 0.0);
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(sheet_->handle->presentationTransform(), sheet_->panel->presentationTransform());
    // At 0.31 s the panel phase ends; the model transform then holds the final offset and the
    // sheet leaves both the root and the window.
    advance(0.1);
    EXPECT_TRUE(dismissed);
    EXPECT_DOUBLE_EQ(sheet_->panel->transform().ty, kBelowScreen);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(sheet_->view()->window(), nullptr);
}

TEST_F(SheetSlideAnimatorTest, AWindowDestroyedMidSlideLeavesTheAnimationHarmless) {
    bool presented = false;
    root_->present(sheet_, true, [&] { presented = true; });
    advance(0.1);
    window_.reset();
    AnimationSystem::shared().resetForTesting(); // ends the slide with no transition left to complete
    // The slide had reached only 0.1 of its 0.4 s, so the completion never ran.
    EXPECT_FALSE(presented);
}

// A plain ViewController is not a TestSheet, so partsOf finds no parts and the animator has
// nothing to slide.
TEST_F(SheetSlideAnimatorTest, AnotherControllersTransitionCompletesAtOnce) {
    auto other = std::make_shared<ViewController>();
    other->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    other->transitioningDelegate = transitions_;
    bool presented = false, dismissed = false;
    root_->present(other, true, [&] { presented = true; });
    // No advance is made here, so the completion cannot have waited for any of kTiming's phases.
    drain();
    EXPECT_TRUE(presented);
    EXPECT_EQ(other->view()->frame(), window_->bounds());
    other->dismiss(true, [&] { dismissed = true; });
    drain();
    EXPECT_TRUE(dismissed);
}

} // namespace
} // namespace quorbel::ui
