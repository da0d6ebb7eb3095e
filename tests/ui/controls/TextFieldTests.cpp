#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

class RecordingDelegate : public TextFieldDelegate {
public:
    struct Change {
        std::size_t location, length;
        std::string replacement;
        bool operator==(const Change&) const = default;
        friend void PrintTo(const Change& c, std::ostream* os) {
            *os << "{" << c.location << ", " << c.length << ", \"" << c.replacement << "\"}";
        }
    };
    void textFieldDidBeginEditing(TextField&) override { log.push_back("begin"); }
    void textFieldDidEndEditing(TextField&) override { log.push_back("end"); }
    bool shouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) override {
        changes.push_back({range.location, range.length, replacement});
        return replacement.find('#') == std::string::npos;
    }
    bool textFieldShouldReturn(TextField& field) override {
        log.push_back("return");
        field.resignFirstResponder();
        return allowReturn;
    }
    std::vector<std::string> log;
    std::vector<Change> changes;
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

// A screen pushed over, popped or dismissed takes its fields out of the window; keys typed then must reach
// no field, even one whose delegate will not end editing.
TEST_F(TextFieldTest, AFieldThatLeavesTheWindowGivesUpTheKeyboard) {
    struct Stubborn : RecordingDelegate {
        bool textFieldShouldEndEditing(TextField&) override { return false; }
    };
    auto stubborn = std::make_shared<Stubborn>();
    auto other = std::make_shared<TextField>(Rect{10, 60, 180, 34});
    other->setDelegate(stubborn);
    window_->addSubview(other);
    for (const auto& [field, log] : {std::pair{field_, &delegate_->log}, std::pair{other, &stubborn->log}}) {
        ASSERT_TRUE(field->becomeFirstResponder());
        field->removeFromSuperview();
        TextInput::shared().insertText("x");
        EXPECT_EQ(field->text(), "");
        EXPECT_FALSE(field->isEditing());
        EXPECT_EQ(TextInput::shared().firstResponder(), nullptr);
        EXPECT_EQ(log->front(), "begin");
    }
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

SDL_Event keyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

// Keys step over user-perceived characters (a base with its marks, a flag, an emoji with its modifier) in
// reading order, Right going forward in left-to-right text and back in right-to-left text; Home and End go
// to the ends. The field starts with its caret at the end; each row gives the byte offset after each key.
TEST_F(TextFieldTest, KeysMoveTheCaretByCharacterInReadingOrder) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<SDL_Keycode> keys;
        std::vector<std::size_t> offsets;
    };
    const std::vector<Case> cases = {
        // h é(2 bytes) l l o
        {"latin",
         "h\u00e9llo",
         {SDLK_LEFT, SDLK_LEFT, SDLK_HOME, SDLK_RIGHT, SDLK_RIGHT, SDLK_END, SDLK_RIGHT},
         {5, 4, 0, 1, 3, 6, 6}},
        // e + combining acute (2 bytes), a; thumbs up (4) + skin tone (4), b; a flag of two regional letters
        {"marks", "e\u0301a", {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_RIGHT, SDLK_RIGHT}, {3, 0, 0, 3, 4}},
        {"emoji", "a\U0001F44D\U0001F3FDb", {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_RIGHT}, {9, 1, 0, 1}},
        {"flag", "\U0001F1EB\U0001F1F7x", {SDLK_LEFT, SDLK_LEFT, SDLK_RIGHT}, {8, 0, 8}},
        // shin lamed vav final-mem, two bytes each: Left goes forward, Right back.
        {"hebrew",
         "\u05e9\u05dc\u05d5\u05dd",
         {SDLK_LEFT, SDLK_RIGHT, SDLK_RIGHT, SDLK_HOME, SDLK_LEFT, SDLK_END},
         {8, 6, 4, 0, 2, 8}},
        // Hebrew with a point (hiriq) under its first letter: the pair is one character.
        {"pointed", "\u05e9\u05b4\u05dc", {SDLK_RIGHT, SDLK_RIGHT, SDLK_LEFT}, {4, 0, 4}},
        // A left-to-right paragraph with a Hebrew word: steps in reading order through it.
        {"mixed",
         "abc \u05d0\u05d1\u05d2",
         {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_HOME, SDLK_RIGHT},
         {8, 6, 4, 3, 0, 1}},
        // A right-to-left paragraph (its first strong letter is Hebrew) with a Latin word.
        {"mixed rtl",
         "\u05e9\u05dc\u05d5\u05dd abc",
         {SDLK_RIGHT, SDLK_RIGHT, SDLK_LEFT, SDLK_HOME, SDLK_LEFT},
         {11, 10, 11, 0, 2}},
        // Arabic: alef lam ba, two bytes each, joined.
        {"arabic", "\u0627\u0644\u0628", {SDLK_RIGHT, SDLK_HOME, SDLK_LEFT, SDLK_LEFT}, {4, 0, 2, 4}},
    };
    ASSERT_TRUE(field_->becomeFirstResponder());
    for (const Case& c : cases) {
        field_->setText(c.text);
        ASSERT_EQ(field_->caretOffset(), std::string(c.text).size()) << c.name;
        std::vector<std::size_t> seen;
        for (SDL_Keycode key : c.keys) {
            EXPECT_TRUE(TextInput::shared().handleSDLEvent(keyDown(key))) << c.name;
            seen.push_back(field_->caretOffset());
        }
        EXPECT_EQ(seen, c.offsets) << c.name;
    }
}

// Typing, Backspace and Delete act at the caret, and the delegate is asked about the range they change.
TEST_F(TextFieldTest, TypingAndDeletingHappenAtTheCaret) {
    field_->setText("cats e\u0301");
    ASSERT_TRUE(field_->becomeFirstResponder());
    auto press = [](SDL_Keycode key) { EXPECT_TRUE(TextInput::shared().handleSDLEvent(keyDown(key))); };
    press(SDLK_BACKSPACE); // e with its mark, together
    EXPECT_EQ(field_->text(), "cats ");
    press(SDLK_HOME);
    press(SDLK_RIGHT);
    TextInput::shared().insertText("h");
    EXPECT_EQ(field_->text(), "chats ");
    EXPECT_EQ(field_->caretOffset(), 2u);
    TextInput::shared().insertText("#"); // refused by the delegate: nothing changes
    press(SDLK_DELETE);
    EXPECT_EQ(field_->text(), "chts ");
    press(SDLK_BACKSPACE);
    EXPECT_EQ(field_->text(), "cts ");
    EXPECT_EQ(field_->caretOffset(), 1u);
    press(SDLK_END);
    press(SDLK_DELETE); // nothing after the caret
    EXPECT_EQ(field_->text(), "cts ");
    using C = RecordingDelegate::Change;
    EXPECT_EQ(delegate_->changes,
              (std::vector<C>{{5, 3, ""}, {1, 0, "h"}, {2, 0, "#"}, {2, 1, ""}, {1, 1, ""}}));
}

// Ctrl+V inserts the clipboard's text at the caret, its line breaks as spaces; a plain V is left to text
// input.
TEST_F(TextFieldTest, CtrlVPastesTheClipboardAtTheCaret) {
    Clipboard::setString("big\r\ncats\n");
    field_->setText("the dog");
    ASSERT_TRUE(field_->becomeFirstResponder());
    for (int i = 0; i < 3; ++i)
        TextInput::shared().handleSDLEvent(keyDown(SDLK_LEFT));
    EXPECT_FALSE(TextInput::shared().handleSDLEvent(keyDown(SDLK_v)));
    EXPECT_TRUE(TextInput::shared().handleSDLEvent(keyDown(SDLK_v, KMOD_LCTRL)));
    EXPECT_EQ(field_->text(), "the big cats dog");
    EXPECT_EQ(field_->caretOffset(), 13u);
    using C = RecordingDelegate::Change;
    EXPECT_EQ(delegate_->changes, (std::vector<C>{{4, 0, "big cats "}}));
}

// A click puts the caret at the character boundary nearest to it, in the text as it is drawn: left to right
// from the field's left inset, right to left from its right one.
TEST_F(TextFieldTest, AClickPutsTheCaretAtTheCharacterUnderIt) {
    const double inset = 7, fieldLeft = 10, fieldRight = 190, y = 27;
    auto click = [&](double x) {
        advance(1); // apart, not a double click
        touch(1, TouchPhase::began, {x, y});
        touch(1, TouchPhase::ended, {x, y});
        return field_->caretOffset();
    };
    auto width = [&](const std::string& text) {
        return TextLayout(text, field_->font(), {}).lines().at(0).rect.size.width;
    };
    // Where the pen stands at each glyph of "hello world" (one glyph a letter).
    const TextLayout helloWorld("hello world", field_->font(), {});
    const auto& glyphs = helloWorld.lines().at(0).glyphs;
    ASSERT_EQ(glyphs.size(), 11u);
    auto penAt = [&](std::size_t i) { return fieldLeft + inset + glyphs[i].position.x; };
    field_->setText("hello world");
    // A point a little into a letter is nearer its left edge, a little before it nearer the one before.
    EXPECT_EQ(click(penAt(5) + 1), 5u);
    EXPECT_TRUE(field_->isEditing());
    EXPECT_EQ(click(penAt(6) + 2), 6u);
    EXPECT_EQ(click(penAt(8) - 2), 8u);
    EXPECT_EQ(click(fieldRight - 20), 11u); // past the end
    TextInput::shared().insertText("!");
    EXPECT_EQ(field_->text(), "hello world!");

    // Hebrew stands at the right: its first letter rightmost.
    const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd";
    field_->setText(hebrew);
    const double textRight = fieldRight - inset;
    EXPECT_EQ(click(textRight - width("\u05e9") - 1), 2u);
    EXPECT_EQ(click(textRight - width("\u05e9\u05dc\u05d5") + 2), 6u);
    EXPECT_EQ(click(fieldLeft + inset + 2), 8u);
}

} // namespace
} // namespace quorbel::ui
