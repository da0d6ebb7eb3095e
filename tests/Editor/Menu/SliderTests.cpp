/*
 * Drives SliderViewController, the vertical capsule that an adjustment menu button opens.
 * SliderTest taps a button by caption and takes the slider from the editor's children. Tests
 * follow a drag through the label, the button, the model and the notifications. They also check
 * where the capsule sits, how it clamps at either end, the value shown on opening, and closing
 * without posts. The last tests call finish() and updateFilling() directly, with a recording
 * delegate or a bare option.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Editor/Menu/SliderViewController.h"
#include "EditorPanelTestSupport.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;

class SliderTest : public ToolMenuTest {
protected:
    std::shared_ptr<SliderViewController> openSlider(const std::string& caption) {
        tap(centreOf(button(caption)));
        auto slider = openPanel<SliderViewController>();
        EXPECT_TRUE(slider) << "no slider for " << caption;
        return slider;
    }
    std::shared_ptr<VisualEffectView> capsule(const std::shared_ptr<SliderViewController>& slider) {
        return slider->sliderView.lock();
    }
};

TEST_F(SliderTest, DragPostsOneChangePerStepAfterTheLabelAndButtonAndOneCommitOnRelease) {
    auto model = adjustModel(0, 0.5f);
    show(MenuBar::Menu::adjustment, model);
    auto hue = model->option("hue");
    auto slider = openSlider("Hue");
    ASSERT_TRUE(slider);
    // Hue at 0.5 of 0–360 reads 180.
    EXPECT_EQ(slider->labelView.lock()->text(), "180");

    NotificationRecorder recorder;
    int consistentSteps = 0;
    // On each change post, both the slider label and the Hue button must already show the option's
    // new value; a step counts only when both match.
    auto token = AppNotification::center()->addObserver(UI::adjustmentValueChange, [&](const auto&) {
        std::string shown = std::to_string(hue->value());
        consistentSteps +=
            slider->labelView.lock()->text() == shown && button("Hue")->value() == hue->value();
    });
    // Captured before the drag, to show the capsule stays anchored to the button through the same
    // two constraints.
    auto constraintsBefore = slider->anchoringConstraints();
    Point start = centreOf(capsule(slider));
    // A drag of 60 points up in 6 steps. Expecting at least 5 change posts leaves room for one
    // step that does not change the value.
    drag(start, {start.x, start.y - 60}, 6);
    AppNotification::center()->removeObserver(token);

    int changes = recorder.count(UI::adjustmentValueChange);
    EXPECT_GE(changes, 5);
    EXPECT_EQ(consistentSteps, changes);
    ASSERT_EQ(recorder.count(UI::adjustmentValueCommit), 1);
    EXPECT_EQ(recorder.names().back(), UI::adjustmentValueCommit);
    EXPECT_GT(hue->normalValue(), 0.5f);
    EXPECT_EQ(button("Hue")->value(), hue->value());
    // The commit carries the model itself as its object.
    EXPECT_EQ(std::any_cast<std::shared_ptr<MenuViewModel>>(recorder.entries.back().object), model);
    // The panel stood on the button the whole time through the same two constraints.
    ASSERT_EQ(constraintsBefore.size(), 2u);
    EXPECT_EQ(slider->anchoringConstraints(), constraintsBefore);
    EXPECT_EQ(slider->parent(), nullptr);
    EXPECT_FALSE(slider->viewIfLoaded()->superview());
}

TEST_F(SliderTest, CapsuleStandsCentredOnTheButtonWithItsLowerEndOnTheCircle) {
    show(MenuBar::Menu::adjustment, adjustModel());
    auto slider = openSlider("Opacity");
    ASSERT_TRUE(slider);
    auto b = button("Opacity");
    Rect icon = b->iconView()->convert(b->iconView()->bounds(), nullptr);
    Rect panel = capsule(slider)->convert(capsule(slider)->bounds(), nullptr);
    EXPECT_NEAR(panel.midX(), b->convert(b->bounds(), nullptr).midX(), 0.01);
    EXPECT_NEAR(panel.maxY(), icon.maxY(), 0.01);
    EXPECT_NEAR(panel.height(), SliderViewController::kTrackHeight, 0.01);
    EXPECT_NEAR(capsule(slider)->cornerRadius(), 28, 0);
}

TEST_F(SliderTest, DragsPastEitherEndStopAtFullAndEmpty) {
    auto model = adjustModel(0, 0.5f);
    show(MenuBar::Menu::adjustment, model);
    auto slider = openSlider("Hue");
    ASSERT_TRUE(slider);
    Point start = centreOf(capsule(slider));
    // 600 points is far past the track in either direction. The position stops at exactly 1, which
    // shows 360, and then at 0.
    drag(start, {start.x, start.y - 600}, 8);
    EXPECT_EQ(model->option("hue")->normalValue(), 1.0f);
    EXPECT_EQ(button("Hue")->labelView()->text(), "360");

    slider = openSlider("Hue");
    ASSERT_TRUE(slider);
    start = centreOf(capsule(slider));
    drag(start, {start.x, start.y + 600}, 8);
    EXPECT_EQ(model->option("hue")->normalValue(), 0.0f);
    EXPECT_EQ(button("Hue")->labelView()->text(), "0");
}

TEST_F(SliderTest, OpeningShowsTheScaledValueOfTheOptionCutTowardZero) {
    struct Case {
        const char* caption;
        const char* key;
        float position;
        const char* shown;
    };
    // -50.5 and 359.64 on the two ranges: the fraction is dropped, never rounded up.
    const Case cases[] = {{"Contrast", "contrast", 0.2475f, "-50"}, {"Hue", "hue", 0.999f, "359"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        auto model = adjustModel(0, 0.5f);
        model->option(c.key)->setNormalValue(c.position);
        show(MenuBar::Menu::adjustment, model);
        EXPECT_EQ(button(c.caption)->labelView()->text(), c.shown);
        auto slider = openSlider(c.caption);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->labelView.lock()->text(), c.shown);
        // initialValue keeps the shown whole number, not the exact scaled value.
        EXPECT_EQ(slider->initialValue, std::stoi(c.shown));
        // The fill height is the position times the track height.
        EXPECT_NEAR(slider->fillingHeight->constant(), c.position * SliderViewController::kTrackHeight, 1e-3);
        tap({20, 100});
    }
}

TEST_F(SliderTest, CoverTapAndCapsuleTapCloseWithoutAnyPost) {
    show(MenuBar::Menu::adjustment, adjustModel());
    NotificationRecorder recorder;
    auto slider = openSlider("Brightness");
    ASSERT_TRUE(slider);
    tap({20, 100});
    EXPECT_EQ(slider->parent(), nullptr);
    slider = openSlider("Brightness");
    ASSERT_TRUE(slider);
    // Tapping the capsule without moving closes it as well.
    tap(centreOf(capsule(slider)));
    EXPECT_EQ(slider->parent(), nullptr);
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(SliderTest, ADragThatEndsOnTheStartingValuePostsStepsButNoCommit) {
    show(MenuBar::Menu::adjustment, adjustModel(0, 0.5f));
    NotificationRecorder recorder;
    auto slider = openSlider("Hue");
    ASSERT_TRUE(slider);
    Point start = centreOf(capsule(slider));
    touch(1, TouchPhase::began, start);
    // The finger rises 36 points and comes back to the start. The value moves and returns, so
    // changes are posted, but release finds no difference and nothing is committed.
    for (double dy : {-12.0, -24.0, -36.0, -24.0, -12.0, 0.0}) {
        advance(0.016);
        touch(1, TouchPhase::moved, {start.x, start.y + dy});
    }
    advance(0.016);
    touch(1, TouchPhase::ended, start);
    settle();
    EXPECT_GT(recorder.count(UI::adjustmentValueChange), 0);
    EXPECT_EQ(recorder.count(UI::adjustmentValueCommit), 0);
    EXPECT_EQ(slider->parent(), nullptr);
}

// Records what a slider reports.
class RecordingSliderDelegate : public SliderViewControllerDelegate {
public:
    void sliderValueChanged(SliderViewController&) override { ++changes; }
    void sliderDidFinish(SliderViewController&, bool changed) override { finishes.push_back(changed); }
    int changes = 0;
    std::vector<bool> finishes;
};

TEST_F(SliderTest, FinishReportsOnceAndWithoutAModelReportsUnchanged) {
    auto delegate = std::make_shared<RecordingSliderDelegate>();
    auto slider = SliderViewController::make();
    slider->delegate = delegate;
    editor_->addChild(slider);
    editor_->view()->addSubview(slider->view());
    // No model is set here, so finish reports changed = false.
    slider->updateFilling(-50);
    slider->finish();
    // A second finish adds no further report.
    slider->finish();
    EXPECT_EQ(delegate->finishes, std::vector<bool>{false});
    EXPECT_EQ(slider->parent(), nullptr);
}

TEST_F(SliderTest, AZeroLengthTrackWritesAnEmptyPositionInsteadOfDividingByZero) {
    auto hue = option(0, 360, 0.5f);
    auto slider = SliderViewController::make();
    slider->model = hue;
    slider->loadViewIfNeeded();
    // A height of 0 makes the track zero length. updateFilling(-10) then stores a position of 0
    // rather than NaN.
    slider->sliderHeight->setConstant(0);
    slider->updateFilling(-10);
    EXPECT_EQ(hue->normalValue(), 0.0f);
    EXPECT_FALSE(std::isnan(hue->normalValue()));
}

} // namespace
} // namespace editor_testing
