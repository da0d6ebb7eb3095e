#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"

namespace quorbel::ui {
namespace {

class RecordingDelegate : public TextFieldDelegate {
public:
    void textFieldDidBeginEditing(TextField&) override { log.push_back("begin"); }
    void textFieldDidEndEditing(TextField&) override { log.push_back("end"); }
    bool shouldChangeCharacters(TextField&, TextRange, const std::string& replacement) override {
        return replacement.find('#') == std::string::npos;
    }
    bool textFieldShouldReturn(TextField& field) override {
        log.push_back("return");
        field.resignFirstResponder();
        return allowReturn;
    }
    std::vector<std::string> log;
    bool allowReturn = true;
};

class TextFieldTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        field_ = std::make_shared<TextField>(Rect{10, 10, 180, 34});
        field_->setPlaceholder("Search on Pixabay");
        field_->setDelegate(delegate_);
        window_->addSubview(field_);
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    std::shared_ptr<TextField> field_;
};

TEST_F(TextFieldTest, TapStartsEditingAndTypedTextArrivesThroughTheRouter) {
    TextInput::shared().insertText("ignored");
    EXPECT_EQ(field_->text(), "");
    touch(1, TouchPhase::began, {50, 27});
    touch(1, TouchPhase::ended, {50, 27});
    ASSERT_TRUE(field_->isEditing());
    int changes = 0;
    field_->addTarget([&](Control&) { ++changes; }, ControlEvent::editingChanged);
    TextInput::shared().insertText("cats ");
    TextInput::shared().insertText("#");
    TextInput::shared().insertText("é");
    EXPECT_EQ(field_->text(), "cats é");
    TextInput::shared().deleteBackward();
    EXPECT_EQ(field_->text(), "cats ");
    EXPECT_EQ(changes, 3);
    TextInput::shared().pressReturn();
    EXPECT_FALSE(field_->isEditing());
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"begin", "return", "end"}));
}

TEST_F(TextFieldTest, AnotherFieldTakesOverAndTheFirstEndsEditing) {
    auto other = std::make_shared<TextField>(Rect{10, 60, 180, 34});
    window_->addSubview(other);
    ASSERT_TRUE(field_->becomeFirstResponder());
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field_->isEditing());
    EXPECT_TRUE(other->isFirstResponder());
    TextInput::shared().insertText("x");
    EXPECT_EQ(other->text(), "x");
    EXPECT_EQ(field_->text(), "");
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TextFieldTest, ReturnEndsEditingOnlyWhenSomeoneListensForIt) {
    auto plain = std::make_shared<TextField>(Rect{10, 60, 180, 34});
    window_->addSubview(plain);
    ASSERT_TRUE(plain->becomeFirstResponder());
    TextInput::shared().pressReturn();
    EXPECT_TRUE(plain->isEditing());
    int exits = 0;
    plain->addTarget([&](Control&) { ++exits; }, ControlEvent::editingDidEndOnExit);
    TextInput::shared().pressReturn();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(plain->isEditing());
}

TEST_F(TextFieldTest, DesktopKeyEventsReachTheFirstResponder) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "dogs");
    EXPECT_FALSE(TextInput::shared().handleSDLEvent(text)); // nobody is editing
    ASSERT_TRUE(field_->becomeFirstResponder());
    EXPECT_TRUE(TextInput::shared().handleSDLEvent(text));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    EXPECT_TRUE(TextInput::shared().handleSDLEvent(key));
    EXPECT_EQ(field_->text(), "dog");
    key.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(TextInput::shared().handleSDLEvent(key)); // letters come as text input
    key.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(TextInput::shared().handleSDLEvent(key));
    EXPECT_FALSE(field_->isEditing());
}

} // namespace
} // namespace quorbel::ui
