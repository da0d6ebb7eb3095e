// What the window shows after a transition when frames are slow: the last frame drawn must be the one the
// transition ended on, not one from its middle, within a display-link period of its end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GpuUiTestSupport.h"
#include "SheetTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {
namespace {

// The root's view is blue and shown on screen. After a warm-up, each frame advances the test clock
// by 0.2 s through afterFrameForTesting, so animations fall behind the frames.
class PresentedFrameTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        root_->view()->setBackgroundColor(Color::blue());
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        // Normal frames first, so a blue frame has been presented before frames turn slow.
        advance(0.1);
        // Every frame takes 200 ms: longer than what is left of a 0.3 s transition after its first frame.
        window_->afterFrameForTesting = [this] { clock_->advance(foundation::durationFromSeconds(0.2)); };
    }
    void TearDown() override {
        // The hook captures this, so it is cleared before teardown; window_ may already be reset.
        if (window_)
            window_->afterFrameForTesting = nullptr;
        GpuUiTest::TearDown();
    }

    // Runs frames until `done` holds, then one display-link period more.
    void runUntilDoneAndOneFrame(const std::function<bool()>& done) {
        // At most 600 frames of 1/60 s, ten seconds of test time; the ASSERT then fails if done
        // never held.
        for (int frame = 0; frame < 600 && !done(); ++frame)
            advance(1.0 / 60);
        ASSERT_TRUE(done());
        advance(1.0 / 60);
    }
    // Reads the frame actually presented, not a fresh snapshot, and allows each channel to be off
    // by up to 2.
    void expectShownColour(int x, int y, graphics::Rgba8 colour) {
        auto shown = window_->presentedFrame();
        ASSERT_TRUE(shown);
        auto pixel = shown->pixel(x, y);
        EXPECT_NEAR(pixel.r, colour.r, 2);
        EXPECT_NEAR(pixel.g, colour.g, 2);
        EXPECT_NEAR(pixel.b, colour.b, 2);
    }

    std::shared_ptr<ViewController> root_ = std::make_shared<ViewController>();
};

TEST_F(PresentedFrameTest, SlowFramesEndOnWhereAPresentationAndADismissalLeftTheScreen) {
    auto cover = std::make_shared<ViewController>();
    cover->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    cover->view()->setBackgroundColor(Color::red());

    bool presented = false;
    root_->present(cover, true, [&] { presented = true; });
    runUntilDoneAndOneFrame([&] { return presented; });
    // The red cover must be what is shown once the present's completion has run.
    expectShownColour(100, 290, {255, 0, 0, 255});
    testing::expectPresentedFrameIsCurrent(*window_, "slow-frames-presented");

    bool dismissed = false;
    cover->dismiss(true, [&] { dismissed = true; });
    runUntilDoneAndOneFrame([&] { return dismissed; });
    expectShownColour(100, 10, {0, 0, 255, 255});
    testing::expectPresentedFrameIsCurrent(*window_, "slow-frames-dismissed");
}

TEST_F(PresentedFrameTest, SlowFramesEndOnWhereASheetSlideLeftThePanel) {
    auto sheet = std::make_shared<testing::TestSheet>();
    sheet->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    auto transitions = testing::makeSheetTransitions();
    sheet->transitioningDelegate = transitions;
    sheet->loadViewIfNeeded();
    sheet->panel->setBackgroundColor(Color::white());
    sheet->backdrop->setBackgroundColor(Color::black());

    bool presented = false;
    root_->present(sheet, true, [&] { presented = true; });
    runUntilDoneAndOneFrame([&] { return presented; });
    expectShownColour(100, 210, {255, 255, 255, 255}); // the panel's top, in place
    expectShownColour(100, 100, {0, 0, 0, 255});       // the backdrop
    testing::expectPresentedFrameIsCurrent(*window_, "slow-frames-sheet-up");

    bool dismissed = false;
    sheet->dismiss(true, [&] { dismissed = true; });
    runUntilDoneAndOneFrame([&] { return dismissed; });
    // With the sheet gone, the point where the panel stood shows the root's blue.
    expectShownColour(100, 290, {0, 0, 255, 255});
    testing::expectPresentedFrameIsCurrent(*window_, "slow-frames-sheet-down");
}

TEST_F(PresentedFrameTest, NoFrameAfterAnAnimationsEndIsDrawnBeforeItsCompletion) {
    window_->afterFrameForTesting = nullptr;
    auto box = std::make_shared<View>(Rect{0, 0, 100, 100});
    box->setBackgroundColor(Color::red());
    root_->view()->addSubview(box);
    advance(0.1);

    // Started from a frame, so the animations' clock ticks in step with the window's frames.
    bool started = false, completed = false;
    // The test time at which the 0.3 s animation should end, taken when the hook starts it.
    double end = 0;
    int framesBeforeCompletion = 0;
    // The first frame starts the animation from inside a frame. Each later frame at or after end
    // that comes before the completion counts as a failure.
    window_->afterFrameForTesting = [&] {
        if (!started) {
            started = true;
            end = now() + 0.3;
            View::animate(
                0.3, [&] { box->setAlpha(0.5); },
                [&](bool) {
                    completed = true;
                    box->setBackgroundColor(Color::green());
                });
        } else if (now() >= end && !completed) {
            ++framesBeforeCompletion;
        }
    };
    window_->setNeedsRedraw();
    // 0.6 s covers the 0.3 s animation, so the completion must have run.
    advance(0.6);
    ASSERT_TRUE(completed);
    EXPECT_EQ(framesBeforeCompletion, 0) << "a frame after the end still showed the animation's state";
}

TEST_F(PresentedFrameTest, RemovingAllAnimationsDrawsTheViewWhereItsModelIs) {
    window_->afterFrameForTesting = nullptr;
    auto box = std::make_shared<View>(Rect{0, 0, 50, 50});
    box->setBackgroundColor(Color::red());
    root_->view()->addSubview(box);
    advance(0.1);
    // A 10 s move to x 150, of which only 1 s passes before all animations are removed.
    View::animate(10, [&] { box->setFrame({150, 0, 50, 50}); });
    advance(1);
    box->removeAllAnimations();
    advance(0.1);
    // The model frame is (150, 0, 50, 50), so its centre (175, 25) must be red in the shown frame.
    expectShownColour(175, 25, {255, 0, 0, 255});
    testing::expectPresentedFrameIsCurrent(*window_, "animations-removed");
}

} // namespace
} // namespace quorbel::ui
