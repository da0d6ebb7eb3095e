#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

constexpr Uint16 kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kCtrlShift = KMOD_LCTRL | KMOD_LSHIFT;

bool press(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return TextInput::shared().handleSDLEvent(event);
}

// What the delegate was asked to change.
struct Change {
    std::size_t location, length;
    std::string replacement;
    bool operator==(const Change&) const = default;
    friend void PrintTo(const Change& c, std::ostream* os) {
        *os << "{" << c.location << ", " << c.length << ", \"" << c.replacement << "\"}";
    }
};

class RecordingDelegate : public TextFieldDelegate {
public:
    bool shouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) override {
        changes.push_back({range.location, range.length, replacement});
        return true;
    }
    std::vector<Change> changes;
};

class TextSelectionKeysTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        openHeadlessWindow({400, 300}, 1);
        field_ = std::make_shared<TextField>(Rect{10, 10, 380, 34});
        field_->setDelegate(delegate_);
        window_->addSubview(field_);
        view_ = TextView::make({10, 60, 380, 200});
        window_->addSubview(view_);
        window_->layoutIfNeeded();
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    std::shared_ptr<TextField> field_;
    std::shared_ptr<TextView> view_;
};

// Keys with and without Shift and Ctrl, each row giving where the caret and the selection's other end (the
// anchor) stand after the key, from the caret at the text's end. Shift extends; Ctrl goes by word (to a
// word's end going forward in reading order, to its start going back), Right going forward in left-to-right
// text and back in right-to-left text; without Shift, Left and Right from a selection land on its edge on
// that side as drawn, other moves drop it.
TEST_F(TextSelectionKeysTest, KeysMoveAndExtendTheSelection) {
    struct Step {
        SDL_Keycode key;
        Uint16 mod;
        std::size_t caret, anchor;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // hello [0,5) big [6,9) world [10,15)
        {"latin",
         "hello big world",
         {{SDLK_HOME, 0, 0, 0},
          {SDLK_RIGHT, kShift, 1, 0},
          {SDLK_RIGHT, kShift, 2, 0},
          {SDLK_RIGHT, 0, 2, 2},
          {SDLK_RIGHT, kCtrl, 5, 5},
          {SDLK_RIGHT, kCtrlShift, 9, 5},
          {SDLK_LEFT, 0, 5, 5},
          {SDLK_END, kShift, 15, 5},
          {SDLK_LEFT, kCtrlShift, 10, 5},
          {SDLK_HOME, 0, 0, 0},
          {SDLK_RIGHT, kCtrlShift, 5, 0},
          {SDLK_RIGHT, kCtrlShift, 9, 0},
          {SDLK_LEFT, kCtrlShift, 6, 0},
          {SDLK_RIGHT, 0, 6, 6},
          {SDLK_a, kCtrl, 15, 0},
          {SDLK_LEFT, 0, 0, 0},
          {SDLK_END, kCtrl, 15, 15},
          {SDLK_HOME, kCtrlShift, 0, 15},
          {SDLK_END, 0, 15, 15}}},
        // Ctrl with an arrow from a selection stops at its edge on that side, as a plain arrow does: from
        // "big" selected backwards, Ctrl+Right lands at its end, not at the end of "world".
        {"word moves from a selection",
         "hello big world",
         {{SDLK_HOME, 0, 0, 0},
          {SDLK_RIGHT, kCtrlShift, 5, 0},
          {SDLK_RIGHT, kCtrlShift, 9, 0},
          {SDLK_RIGHT, kCtrl, 9, 9},
          {SDLK_LEFT, kCtrlShift, 6, 9},
          {SDLK_LEFT, kCtrl, 6, 6},
          {SDLK_RIGHT, kShift, 7, 6},
          {SDLK_RIGHT, kShift, 8, 6},
          {SDLK_RIGHT, kCtrl, 8, 8},
          {SDLK_LEFT, kShift, 7, 8},
          {SDLK_LEFT, kShift, 6, 8},
          {SDLK_RIGHT, kCtrl, 8, 8},
          {SDLK_RIGHT, kShift, 9, 8},
          {SDLK_LEFT, kCtrl, 8, 8}}},
        // shalom [0,8), a space, olam [9,17), two bytes a letter, drawn right to left: Ctrl+Right goes back
        // to a word's start, Ctrl+Left on to its end; the text's end is drawn leftmost.
        {"hebrew",
         "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",
         {{SDLK_RIGHT, kCtrl, 9, 9},
          {SDLK_RIGHT, kCtrl, 0, 0},
          {SDLK_LEFT, kCtrl, 8, 8},
          {SDLK_LEFT, kCtrlShift, 17, 8},
          {SDLK_LEFT, 0, 17, 17},
          {SDLK_RIGHT, kShift, 15, 17},
          {SDLK_RIGHT, kShift, 13, 17},
          {SDLK_RIGHT, 0, 13, 13},
          {SDLK_LEFT, kShift, 15, 13},
          {SDLK_LEFT, 0, 15, 15}}},
        // A left-to-right paragraph with a Hebrew word [4,10) drawn right to left inside it, gimel leftmost:
        // the caret at 10 (after gimel) is drawn left of the caret at 6 (after alef), so Left from a
        // selection of bet and gimel lands at its end, Right at its start.
        {"mixed",
         "abc \u05d0\u05d1\u05d2 def",
         {{SDLK_HOME, 0, 0, 0},
          {SDLK_RIGHT, kCtrl, 3, 3},
          {SDLK_RIGHT, kCtrl, 10, 10},
          {SDLK_LEFT, kCtrl, 4, 4},
          {SDLK_RIGHT, kShift, 6, 4},
          {SDLK_RIGHT, kShift, 8, 4},
          {SDLK_LEFT, 0, 4, 4},
          {SDLK_RIGHT, 0, 6, 6},
          {SDLK_RIGHT, kShift, 8, 6},
          {SDLK_RIGHT, kShift, 10, 6},
          {SDLK_LEFT, 0, 10, 10},
          {SDLK_LEFT, kShift, 8, 10},
          {SDLK_LEFT, kShift, 6, 10},
          {SDLK_RIGHT, 0, 6, 6},
          {SDLK_END, kShift, 14, 6},
          {SDLK_LEFT, kCtrlShift, 11, 6}}},
        // Arabic salam: sin, then lam and alef drawn as one ligature, then mim, two bytes each; the caret
        // steps into the ligature by character.
        {"ligature",
         "\u0633\u0644\u0627\u0645",
         {{SDLK_RIGHT, kShift, 6, 8},
          {SDLK_RIGHT, kShift, 4, 8},
          {SDLK_LEFT, 0, 8, 8},
          {SDLK_RIGHT, kCtrl, 0, 0},
          {SDLK_LEFT, kShift, 2, 0},
          {SDLK_LEFT, kShift, 4, 0},
          {SDLK_RIGHT, 0, 0, 0},
          {SDLK_LEFT, kCtrlShift, 8, 0}}},
    };
    // The lam and alef do make one glyph.
    const TextLayout ligature("\u0644\u0627", field_->font(), {});
    ASSERT_EQ(ligature.lines().at(0).glyphs.size(), 1u);

    ASSERT_TRUE(field_->becomeFirstResponder());
    for (const Case& c : cases) {
        field_->setText(c.text);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_TRUE(press(s.key, s.mod)) << c.name << " step " << i;
            const TextRange r = field_->selectedRange();
            const std::size_t anchor =
                r.location == field_->caretOffset() ? r.location + r.length : r.location;
            EXPECT_EQ(field_->caretOffset(), s.caret) << c.name << " step " << i;
            EXPECT_EQ(anchor, s.anchor) << c.name << " step " << i;
        }
    }
}

// Typing, a paste, Backspace and Delete replace the selection, and the delegate is asked about the selected
// range; with nothing selected, Ctrl+Backspace and Ctrl+Delete remove a word.
TEST_F(TextSelectionKeysTest, EditsReplaceTheSelectionAndCtrlDeletesAWord) {
    field_->setText("hello big world");
    ASSERT_TRUE(field_->becomeFirstResponder());
    press(SDLK_LEFT, kCtrl);
    press(SDLK_LEFT, kCtrl);
    press(SDLK_RIGHT, kCtrlShift); // "big"
    TextInput::shared().insertText("small");
    EXPECT_EQ(field_->text(), "hello small world");
    press(SDLK_LEFT, kCtrlShift); // "small"
    press(SDLK_BACKSPACE);
    EXPECT_EQ(field_->text(), "hello  world");
    press(SDLK_RIGHT, kShift);
    press(SDLK_DELETE);
    EXPECT_EQ(field_->text(), "hello world");
    press(SDLK_BACKSPACE, kCtrl); // back to the start of "hello"
    EXPECT_EQ(field_->text(), "world");
    press(SDLK_END);
    press(SDLK_BACKSPACE, kCtrl);
    EXPECT_EQ(field_->text(), "");
    field_->setText("one two");
    press(SDLK_HOME);
    press(SDLK_DELETE, kCtrl);
    EXPECT_EQ(field_->text(), " two");
    press(SDLK_END, kShift);
    Clipboard::setString("2");
    press(SDLK_v, kCtrl);
    EXPECT_EQ(field_->text(), "2");
    EXPECT_EQ(delegate_->changes,
              (std::vector<Change>{
                  {6, 3, "small"}, {6, 5, ""}, {6, 1, ""}, {0, 6, ""}, {0, 5, ""}, {0, 3, ""}, {0, 4, "2"}}));
}

// Ctrl+C and Ctrl+Insert copy the selection, Ctrl+X and Shift+Delete cut it, Ctrl+V and Shift+Insert paste
// it; with nothing selected, copy and cut leave the clipboard as it was. Ctrl+Alt+V (AltGr+V) is left to
// text input.
TEST_F(TextSelectionKeysTest, CopyAndCutGoThroughTheClipboardAndPasteBringsItBack) {
    Clipboard::setString("before");
    field_->setText("hello big world");
    ASSERT_TRUE(field_->becomeFirstResponder());
    EXPECT_TRUE(press(SDLK_c, kCtrl));
    EXPECT_TRUE(press(SDLK_x, kCtrl));
    EXPECT_EQ(Clipboard::string(), "before");
    EXPECT_EQ(field_->text(), "hello big world");

    press(SDLK_LEFT, kCtrl);
    press(SDLK_LEFT, kCtrl);
    press(SDLK_RIGHT, kCtrlShift);
    EXPECT_TRUE(press(SDLK_c, kCtrl));
    EXPECT_EQ(Clipboard::string(), "big");
    EXPECT_EQ(field_->text(), "hello big world");
    press(SDLK_END);
    EXPECT_TRUE(press(SDLK_v, kCtrl));
    EXPECT_EQ(field_->text(), "hello big worldbig");
    EXPECT_FALSE(press(SDLK_v, KMOD_LCTRL | KMOD_RALT));
    EXPECT_EQ(field_->text(), "hello big worldbig");

    press(SDLK_HOME, kShift);
    EXPECT_TRUE(press(SDLK_x, kCtrl));
    EXPECT_EQ(Clipboard::string(), "hello big worldbig");
    EXPECT_EQ(field_->text(), "");
    EXPECT_TRUE(press(SDLK_INSERT, kShift));
    EXPECT_EQ(field_->text(), "hello big worldbig");

    press(SDLK_LEFT, kCtrlShift);
    EXPECT_TRUE(press(SDLK_INSERT, kCtrl));
    EXPECT_EQ(Clipboard::string(), "worldbig");
    press(SDLK_HOME);
    press(SDLK_RIGHT, kCtrlShift);
    EXPECT_TRUE(press(SDLK_DELETE, kShift));
    EXPECT_EQ(Clipboard::string(), "hello");
    EXPECT_EQ(field_->text(), " big worldbig");
}

// In the message area Ctrl+Home and Ctrl+End go to the text's ends, Home and End to the line's; Shift
// extends across lines, and Ctrl+A takes it all.
TEST_F(TextSelectionKeysTest, CtrlHomeAndEndGoToTheEndsOfAMessage) {
    const std::string text = "first line\nsecond line\nthird"; // second line [11,22), third [23,28)
    view_->setText(text);
    ASSERT_TRUE(view_->becomeFirstResponder());
    press(SDLK_UP);
    press(SDLK_HOME);
    EXPECT_EQ(view_->caretOffset(), 11u);
    press(SDLK_END, kCtrl);
    EXPECT_EQ(view_->caretOffset(), text.size());
    press(SDLK_HOME, kCtrlShift);
    EXPECT_EQ(view_->caretOffset(), 0u);
    EXPECT_EQ(view_->selectedRange().length, text.size());
    press(SDLK_END);
    EXPECT_EQ(view_->caretOffset(), 10u);
    EXPECT_EQ(view_->selectedRange().length, 0u);
    press(SDLK_DOWN, kShift);
    press(SDLK_END, kShift);
    EXPECT_EQ(view_->selectedRange().location, 10u);
    EXPECT_EQ(view_->selectedRange().length, 12u);
    press(SDLK_a, kCtrl);
    TextInput::shared().insertText("all new");
    EXPECT_EQ(view_->text(), "all new");
}

// Up and Down keep the place they started from across a blank and a short line, and lose it after any
// other move. The lines start alike, so the same place in them is the same offset from their starts.
TEST_F(TextSelectionKeysTest, UpAndDownKeepTheirColumnAcrossBlankAndShortLines) {
    // "a long line" [0,11); blank [12,12); "ab" [13,15); "a long line too" [16,31)
    view_->setText("a long line\n\nab\na long line too");
    ASSERT_TRUE(view_->becomeFirstResponder());
    press(SDLK_HOME, kCtrl);
    for (int i = 0; i < 6; ++i)
        press(SDLK_RIGHT);
    ASSERT_EQ(view_->caretOffset(), 6u);
    std::vector<std::size_t> seen;
    for (SDL_Keycode key : {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_UP, SDLK_UP, SDLK_UP}) {
        press(key);
        seen.push_back(view_->caretOffset());
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{12, 15, 22, 15, 12, 6}));
    // Another move sets a new place to keep: one letter to the left.
    press(SDLK_DOWN);
    press(SDLK_DOWN);
    press(SDLK_DOWN);
    ASSERT_EQ(view_->caretOffset(), 22u);
    press(SDLK_LEFT);
    press(SDLK_UP);
    press(SDLK_UP);
    press(SDLK_UP);
    EXPECT_EQ(view_->caretOffset(), 5u);
}

// In the message area Home and End go to the ends of the caret's line as drawn, where a paragraph wraps
// too; Up from the first line goes to the text's start and Down from the last to its end. The lines are
// those the text's own layout at the view's width gives.
TEST_F(TextSelectionKeysTest, HomeEndUpAndDownKeepToTheLinesAsDrawn) {
    const std::string text =
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
        "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two";
    view_->setText(text);
    ASSERT_TRUE(view_->becomeFirstResponder());
    const double width = view_->bounds().size.width - 2 * 8; // the view's inset each side
    const TextLayout layout(text, view_->font(), {width, TextAlignment::natural, 0});
    const auto& lines = layout.lines();
    ASSERT_GE(lines.size(), 3u) << "the paragraph wraps";
    // Where line 1 starts and ends in the text: the end of its last glyph's cluster.
    const std::size_t start = lines[1].glyphs.front().cluster;
    const std::size_t next = lines[2].glyphs.front().cluster;
    press(SDLK_HOME, kCtrl);
    press(SDLK_DOWN);
    press(SDLK_RIGHT);
    press(SDLK_HOME);
    EXPECT_EQ(view_->caretOffset(), start);
    press(SDLK_END);
    EXPECT_GE(view_->caretOffset(), next - 1) << "at the line's end, before the space it breaks at";
    EXPECT_LE(view_->caretOffset(), next);
    press(SDLK_UP);
    press(SDLK_UP);
    EXPECT_EQ(view_->caretOffset(), 0u) << "up from the first line";
    press(SDLK_RIGHT);
    press(SDLK_RIGHT);
    for (std::size_t i = 1; i < lines.size(); ++i)
        press(SDLK_DOWN, kShift);
    const std::size_t lastStart = lines.back().glyphs.front().cluster;
    EXPECT_GT(view_->caretOffset(), lastStart) << "on the last line, near its start";
    EXPECT_LT(view_->caretOffset(), lastStart + 5) << "on the last line, near its start";
    press(SDLK_DOWN, kShift);
    EXPECT_EQ(view_->caretOffset(), text.size()) << "down from the last line";
    EXPECT_EQ(view_->selectedRange().location, 2u);
    EXPECT_EQ(view_->selectedRange().length, text.size() - 2);
}

// In a field, whose one line is the text's first and last, Home, Up and Page Up go to its start and End,
// Down and Page Down to its end, with Shift extending.
TEST_F(TextSelectionKeysTest, AFieldsOneLineIsTheWholeText) {
    field_->setText("hello big world");
    ASSERT_TRUE(field_->becomeFirstResponder());
    struct Step {
        SDL_Keycode key;
        Uint16 mod;
        std::size_t caret, selected;
    };
    const Step steps[] = {{SDLK_UP, 0, 0, 0},           {SDLK_DOWN, 0, 15, 0},      {SDLK_PAGEUP, 0, 0, 0},
                          {SDLK_PAGEDOWN, 0, 15, 0},    {SDLK_HOME, kShift, 0, 15}, {SDLK_END, 0, 15, 0},
                          {SDLK_PAGEUP, kShift, 0, 15}, {SDLK_DOWN, kShift, 15, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(SDL_GetKeyName(s.key));
        EXPECT_TRUE(press(s.key, s.mod));
        EXPECT_EQ(field_->caretOffset(), s.caret);
        EXPECT_EQ(field_->selectedRange().length, s.selected);
    }
}

// Page Down moves the caret and the text a page (the view's height less a line) together: the caret shows
// where it was (within half a line), a page's lines further, in the column Up and Down keep (the one Down
// left for a shorter line too); at the text's end the view stops and the caret goes on to the last line,
// then to the end. Page Up comes back the same way; Shift extends.
TEST_F(TextSelectionKeysTest, PageUpAndPageDownMoveTheCaretAndTheTextAPage) {
    std::string text;
    std::vector<std::size_t> lineStarts;
    for (int i = 0; i < 60; ++i) {
        lineStarts.push_back(text.size());
        text += i == 1 ? "l\n" : "line " + std::to_string(100 + i) + "\n";
    }
    lineStarts.push_back(text.size());
    view_->setText(text);
    ASSERT_TRUE(view_->becomeFirstResponder());
    press(SDLK_HOME, kCtrl);
    press(SDLK_RIGHT);
    press(SDLK_RIGHT); // "line 100": after "li"
    press(SDLK_DOWN);  // the short line "l": at its end
    ASSERT_EQ(view_->caretOffset(), lineStarts[1] + 1);
    const double lineHeight = view_->font()->lineHeight();
    const double editorHeight = view_->bounds().size.height - 1; // inside the half-point border
    const int linesAPage = static_cast<int>(std::floor((editorHeight - lineHeight) / lineHeight + 0.5));
    const auto lineOf = [&](std::size_t offset) {
        return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) -
                                lineStarts.begin()) -
               1;
    };
    const Rect shown = view_->caretRect();
    press(SDLK_PAGEDOWN);
    EXPECT_EQ(view_->caretOffset(), lineStarts[1 + linesAPage] + 2) << "a page down, back after \"li\"";
    EXPECT_NEAR(view_->caretRect().minY(), shown.minY(), lineHeight / 2) << "the text went with the caret";
    press(SDLK_PAGEDOWN, kShift);
    EXPECT_EQ(lineOf(view_->caretOffset()), 1 + 2 * linesAPage);
    // The column: two letters in ("li|ne").
    EXPECT_EQ(view_->caretOffset() - lineStarts[lineOf(view_->caretOffset())], 2u);
    EXPECT_EQ(view_->selectedRange().location, lineStarts[1 + linesAPage] + 2);
    for (int i = 0; i < 60 && lineOf(view_->caretOffset()) < 60; ++i)
        press(SDLK_PAGEDOWN);
    EXPECT_EQ(lineOf(view_->caretOffset()), 60) << "the last line, the empty one after the last break";
    EXPECT_EQ(view_->caretOffset(), text.size());
    EXPECT_GE(view_->caretRect().minY(), 0);
    EXPECT_LE(view_->caretRect().maxY(), view_->bounds().maxY());
    press(SDLK_PAGEUP);
    EXPECT_EQ(lineOf(view_->caretOffset()), 60 - linesAPage);
    for (int i = 0; i < 60 && view_->caretOffset() > 0; ++i)
        press(SDLK_PAGEUP, kShift);
    EXPECT_EQ(view_->caretOffset(), 0u);
    EXPECT_EQ(view_->selectedRange().length, lineStarts[60 - linesAPage] + 2);
}

} // namespace
} // namespace quorbel::ui
