/*
 * Tests a custom button's touch handling, its per-state titles and colours, its weakly held member
 * targets and how it lays out an image beside a title. SetUp puts the button at 20,20, sized 100
 * by 40, in the test window and adds one closure per control event that appends the event's name
 * to events_. Each test then checks the whole recorded sequence, so both order and duplicates
 * matter. Touch points are in window points, so 50,40 lies inside the button.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"

namespace quorbel::ui {
namespace {

class ButtonTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A custom type is used so the button draws nothing of its own kind and only the behaviour
        // under test shows.
        button_ = Button::make(ButtonType::custom);
        button_->setFrame({20, 20, 100, 40});
        window_->addSubview(button_);
        button_->addTarget([this](Control&) { events_.push_back("down"); }, ControlEvent::touchDown);
        button_->addTarget([this](Control&) { events_.push_back("upInside"); }, ControlEvent::touchUpInside);
        button_->addTarget([this](Control&) { events_.push_back("upOutside"); },
                           ControlEvent::touchUpOutside);
        button_->addTarget([this](Control&) { events_.push_back("cancel"); }, ControlEvent::touchCancel);
    }
    std::shared_ptr<Button> button_;
    std::vector<std::string> events_;
};

TEST_F(ButtonTest, TapHighlightsWhileDownAndSendsTouchUpInside) {
    touch(1, TouchPhase::began, {50, 40});
    EXPECT_TRUE(button_->isHighlighted());
    EXPECT_EQ(button_->state(), ControlState::highlighted);
    touch(1, TouchPhase::ended, {52, 41});
    EXPECT_FALSE(button_->isHighlighted());
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "upInside"}));
}

TEST_F(ButtonTest, FingerLeavingBeyondTheSlopEndsOutsideAndCancelSendsCancel) {
    touch(1, TouchPhase::began, {50, 40});
    // The button's bottom edge is at 60 (20 + 40), so y = 60 + kTouchSlop + 5 is five points
    // beyond the slop below it, far enough that the touch no longer counts as inside.
    touch(1, TouchPhase::moved, {50, 40 + 20 + Control::kTouchSlop + 5});
    EXPECT_FALSE(button_->isHighlighted());
    EXPECT_FALSE(button_->isTouchInside());
    touch(1, TouchPhase::ended, {50, 40 + 20 + Control::kTouchSlop + 5});
    // A new touch id starts a fresh tracking; ending it with cancelled must send cancel, not
    // upOutside or upInside.
    touch(2, TouchPhase::began, {50, 40});
    touch(2, TouchPhase::cancelled, {50, 40});
    EXPECT_FALSE(button_->isHighlighted());
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "upOutside", "down", "cancel"}));
}

TEST_F(ButtonTest, DisabledButtonSendsNothing) {
    button_->setEnabled(false);
    touch(1, TouchPhase::began, {50, 40});
    touch(1, TouchPhase::ended, {50, 40});
    EXPECT_TRUE(events_.empty());
    // Touches on a disabled button leave its state disabled rather than highlighted.
    EXPECT_EQ(button_->state(), ControlState::disabled);
}

TEST_F(ButtonTest, PerStateValuesFallBackToNormal) {
    button_->setTitle("Play");
    button_->setTitle("Pause", ControlState::selected);
    button_->setTitleColor(Color::white());
    button_->setTitleColor(Color::white(0.82), ControlState::highlighted);
    EXPECT_EQ(button_->currentTitle(), "Play");
    button_->setSelected(true);
    EXPECT_EQ(button_->currentTitle(), "Pause");
    EXPECT_EQ(button_->titleLabel()->text(), "Pause");
    // Selected and highlighted together: the selected title, the highlighted colour.
    button_->setHighlighted(true);
    EXPECT_EQ(button_->currentTitle(), "Pause");
    EXPECT_EQ(button_->currentTitleColor(), Color::white(0.82));
    // Clearing the selected title with nullopt makes the lookup fall back to the normal title.
    button_->setTitle(std::nullopt, ControlState::selected);
    EXPECT_EQ(button_->currentTitle(), "Play");
}

TEST_F(ButtonTest, MemberTargetsAreHeldWeakly) {
    struct Target {
        int taps = 0;
        void onTap(Button&) { ++taps; }
    };
    auto target = std::make_shared<Target>();
    button_->addTarget(target, &Target::onTap, ControlEvent::touchUpInside);
    button_->sendActions(ControlEvent::touchUpInside);
    EXPECT_EQ(target->taps, 1);
    std::weak_ptr<Target> weak = target;
    // The test held the only strong reference, so expiry shows the button kept no owning reference
    // to the target.
    target.reset();
    EXPECT_TRUE(weak.expired());
    button_->sendActions(ControlEvent::touchUpInside); // must not touch the released target
}

TEST_F(ButtonTest, ImageSitsLeftOfTheTitleAndInsetsShiftThem) {
    // A 40 by 40 pixel image at scale 2 measures 20 by 20 points, the size expected below.
    auto image = graphics::Image::filled(40, 40, {255, 0, 0, 255})->withScale(2);
    button_->setImage(image);
    button_->setTitle("Go");
    button_->layoutIfNeeded();
    Rect img = button_->imageView()->frame();
    Rect title = button_->titleLabel()->frame();
    EXPECT_EQ(img.size, (Size{20, 20}));
    EXPECT_DOUBLE_EQ(img.maxX(), title.minX());
    // The image and title together are centred in the 100-point-wide button, so their outer edges
    // average to 50.
    EXPECT_NEAR((img.minX() + title.maxX()) / 2, 50, 0.5);
    button_->imageEdgeInsets = {0, 10, 0, 0};
    button_->setNeedsLayout();
    button_->layoutIfNeeded();
    // With a left image inset of 10, the image's left edge moves 5 points right of where it was.
    EXPECT_DOUBLE_EQ(button_->imageView()->frame().minX(), img.minX() + 5);
}

} // namespace
} // namespace quorbel::ui
