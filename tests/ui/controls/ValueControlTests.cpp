/*
 * Tests that the slider, switch, page control and activity indicator keep their values in range.
 * They are driven by touches sent through the window, and each test counts the valueChanged
 * reports that touches send and that setters do not send.
 */
#include <gtest/gtest.h>

#include "../UiTestSupport.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Switch.h"

namespace quorbel::ui {
namespace {

using ValueControlTest = testing::UiTest;

TEST_F(ValueControlTest, SliderFollowsTheThumbAndClampsAtBothEnds) {
    auto slider = std::make_shared<Slider>(Rect{0, 100, 128, 31});
    slider->setMaximumValue(10);
    window_->addSubview(slider);
    std::vector<float> reported;
    // Records the value at each valueChanged, so the sequence of reports can be checked after the
    // drag.
    slider->addTarget([&](Control& c) { reported.push_back(static_cast<Slider&>(c).value()); },
                      ControlEvent::valueChanged);
    // Track length 100 points: 10 points of finger = 1 unit.
    touch(1, TouchPhase::began, {14, 115});
    // Each point of finger travel is a tenth of a unit: 20 points right of the press (14 to 34)
    // gives 2.
    touch(1, TouchPhase::moved, {34, 115});
    EXPECT_FLOAT_EQ(slider->value(), 2);
    // Far past either end of the track clamps the value to the maximum, then to the minimum.
    touch(1, TouchPhase::moved, {400, 115});
    EXPECT_FLOAT_EQ(slider->value(), 10);
    touch(1, TouchPhase::moved, {-400, 115});
    EXPECT_FLOAT_EQ(slider->value(), 0);
    touch(1, TouchPhase::ended, {-400, 115});
    // There is one report per move, and the release adds none.
    EXPECT_EQ(reported, (std::vector<float>{2, 10, 0}));

    // A touch away from the thumb does not grab it.
    touch(2, TouchPhase::began, {110, 115});
    // The thumb sits at the left end for value 0, so a press at x 110 misses it and the moves
    // change nothing.
    touch(2, TouchPhase::moved, {120, 115});
    touch(2, TouchPhase::ended, {120, 115});
    EXPECT_FLOAT_EQ(slider->value(), 0);
    // A value set in code is clamped to the same range.
    slider->setValue(42);
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST_F(ValueControlTest, NonContinuousSliderReportsOnceAtTheEnd) {
    auto slider = std::make_shared<Slider>(Rect{0, 100, 128, 31});
    // With isContinuous off, moves change nothing reported; only the release sends one
    // valueChanged.
    slider->isContinuous = false;
    window_->addSubview(slider);
    int reports = 0;
    slider->addTarget([&](Control&) { ++reports; }, ControlEvent::valueChanged);
    touch(1, TouchPhase::began, {14, 115});
    touch(1, TouchPhase::moved, {40, 115});
    touch(1, TouchPhase::moved, {60, 115});
    EXPECT_EQ(reports, 0);
    touch(1, TouchPhase::ended, {60, 115});
    EXPECT_EQ(reports, 1);
}

TEST_F(ValueControlTest, SwitchFlipsOnTapButNotOnSetOn) {
    auto toggle = std::make_shared<Switch>(Rect{10, 10, 0, 0});
    window_->addSubview(toggle);
    // A frame of zero size takes the switch's own size.
    EXPECT_EQ(toggle->bounds().size, (Size{51, 31}));
    int changes = 0;
    toggle->addTarget([&](Control&) { ++changes; }, ControlEvent::valueChanged);
    // setOn sends no valueChanged; only a tap does, flipping the state.
    toggle->setOn(true);
    EXPECT_EQ(changes, 0);
    touch(1, TouchPhase::began, {30, 25});
    touch(1, TouchPhase::ended, {30, 25});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(changes, 1);
}

TEST_F(ValueControlTest, PageControlClampsAndStepsTowardsTheTap) {
    auto pages = std::make_shared<PageControl>(Rect{0, 200, 200, 26});
    window_->addSubview(pages);
    pages->setNumberOfPages(4);
    // A page past the last is clamped to 3 of pages 0 to 3.
    pages->setCurrentPage(7);
    EXPECT_EQ(pages->currentPage(), 3);
    pages->setCurrentPage(1);
    int changes = 0;
    pages->addTarget([&](Control&) { ++changes; }, ControlEvent::valueChanged);
    // A tap right of centre steps one page forward from 1, not to the page under it; one at the
    // left steps back.
    touch(1, TouchPhase::began, {190, 213});
    touch(1, TouchPhase::ended, {190, 213});
    EXPECT_EQ(pages->currentPage(), 2);
    touch(2, TouchPhase::began, {5, 213});
    touch(2, TouchPhase::ended, {5, 213});
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(changes, 2);
    // Cutting the page count pulls the current page into range.
    pages->setNumberOfPages(1);
    EXPECT_EQ(pages->currentPage(), 0);
}

TEST_F(ValueControlTest, ActivityIndicatorShowsOnlyWhileAnimating) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::medium);
    window_->addSubview(spinner);
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    advance(0.5);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Once stops no longer hide it, it shows though not animating.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
}

} // namespace
} // namespace quorbel::ui
