#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"

namespace quorbel::ui {
namespace {

bool pressTab(Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_TAB;
    event.key.keysym.mod = mod;
    return TextInput::shared().handleSDLEvent(event);
}

// A form: two fields side by side on top, a message area under them (added to the window before the right
// field, so the order of the tree is not the order of reading), and fields nobody can reach: hidden,
// disabled, and one under a view that covers it.
class KeyViewLoopTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        openHeadlessWindow({400, 400}, 1);
        left_ = field("left", {10, 10, 180, 34});
        message_ = TextView::make({10, 60, 380, 100});
        message_->setText("message");
        window_->addSubview(message_);
        right_ = field("right", {210, 10, 180, 34});
        field("hidden", {10, 180, 180, 34})->setHidden(true);
        field("disabled", {10, 230, 180, 34})->setEnabled(false);
        field("covered", {10, 280, 180, 34});
        auto cover = std::make_shared<View>(Rect{0, 270, 400, 60});
        window_->addSubview(cover);
        window_->layoutIfNeeded();
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
    std::shared_ptr<TextField> field(const std::string& text, Rect frame) {
        auto f = std::make_shared<TextField>(frame);
        f->setText(text);
        window_->addSubview(f);
        return f;
    }
    // The text of whichever control is first responder.
    std::string focused() const {
        for (const auto& control : std::vector<std::shared_ptr<EditableTextControl>>{left_, right_, message_})
            if (control->isFirstResponder())
                return control == message_ ? message_->text()
                                           : std::static_pointer_cast<TextField>(control)->text();
        return TextInput::shared().firstResponder() ? "another" : "none";
    }
    std::shared_ptr<TextField> left_, right_;
    std::shared_ptr<TextView> message_;
};

// Tab goes through the reachable fields in reading order and around; Shift+Tab goes back. The message area
// takes Tab as a move too, not as a character.
TEST_F(KeyViewLoopTest, TabAndShiftTabGoThroughTheReachableFieldsInReadingOrder) {
    ASSERT_TRUE(left_->becomeFirstResponder());
    std::vector<std::string> forward, backward;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pressTab());
        forward.push_back(focused());
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pressTab(KMOD_LSHIFT));
        backward.push_back(focused());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"right", "message", "left", "right"}));
    EXPECT_EQ(backward, (std::vector<std::string>{"left", "message", "right", "left"}));
    EXPECT_EQ(message_->text(), "message");
    EXPECT_FALSE(right_->isEditing());
}

// A field reached with Tab has all its text selected, so typing replaces it; the message area keeps its
// caret.
TEST_F(KeyViewLoopTest, AFieldReachedWithTabSelectsItsText) {
    ASSERT_TRUE(message_->becomeFirstResponder());
    ASSERT_TRUE(pressTab());
    ASSERT_TRUE(left_->isFirstResponder());
    TextInput::shared().insertText("new");
    EXPECT_EQ(left_->text(), "new");
    ASSERT_TRUE(pressTab(KMOD_LSHIFT));
    ASSERT_TRUE(message_->isFirstResponder());
    TextInput::shared().insertText("!");
    EXPECT_EQ(message_->text(), "message!");
}

} // namespace
} // namespace quorbel::ui
