#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "../text/TextTestSupport.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"

namespace quorbel::ui {
namespace {

using testing::repeated;

// Bytes shaped while `work` runs: the layout work it caused.
std::uint64_t shapedDuring(const std::function<void()>& work) {
    const std::uint64_t before = FontFace::shapedBytes();
    work();
    return FontFace::shapedBytes() - before;
}

// More than a field or a text view can show, as a few screens of text would need, however long the text.
constexpr std::uint64_t kShownBytes = 16 * 1024;

class LongTextEditingTest : public testing::UiTest {
protected:
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
};

// Typing, deleting, moving the caret and pasting in a million characters shape about what the control
// shows, in a field and in a text view holding one paragraph or ten thousand.
TEST_F(LongTextEditingTest, EditingLongTextShapesOnlyWhatShows) {
    struct Row {
        const char* name;
        bool field;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"field", true, repeated("orothea Lange Smith ", 50'000)},
        {"view, one paragraph", false, repeated("orothea Lange Smith ", 50'000)},
        {"view, paragraphs", false, repeated(repeated("orothea Lange Smith ", 5) + "\n", 10'000)},
    };
    for (const Row& row : rows) {
        std::shared_ptr<EditableTextControl> control;
        if (row.field) {
            auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
            control = field;
            window_->addSubview(field);
            window_->layoutIfNeeded();
            ASSERT_TRUE(field->becomeFirstResponder());
            field->setText(row.text);
        } else {
            auto view = TextView::make({10, 60, 180, 110});
            control = view;
            window_->addSubview(view);
            window_->layoutIfNeeded();
            view->setText(row.text);
            ASSERT_TRUE(view->becomeFirstResponder());
        }
        auto text = [&] {
            return row.field ? std::static_pointer_cast<TextField>(control)->text()
                             : std::static_pointer_cast<TextView>(control)->text();
        };
        EXPECT_LE(shapedDuring([] { TextInput::shared().insertText("x"); }), kShownBytes) << row.name;
        EXPECT_LE(shapedDuring([] { TextInput::shared().moveCaret(CaretMove::left); }), kShownBytes)
            << row.name;
        EXPECT_LE(shapedDuring([] { TextInput::shared().deleteForward(); }), kShownBytes) << row.name;
        EXPECT_LE(shapedDuring([] { TextInput::shared().moveCaret(CaretMove::home); }), kShownBytes)
            << row.name;
        EXPECT_EQ(text(), row.text) << row.name;
        Clipboard::setString(row.text);
        EXPECT_LE(shapedDuring([] { TextInput::shared().paste(); }), kShownBytes) << row.name;
        EXPECT_EQ(text().size(), 2 * row.text.size()) << row.name;
        EXPECT_LE(shapedDuring([] { TextInput::shared().deleteBackward(); }), kShownBytes) << row.name;
        TextInput::shared().setFirstResponder(nullptr);
        control->removeFromSuperview();
    }
}

// A field being edited takes a sideways wheel when its text is wider than it, within the text's ends, as far
// as three lines' height a notch; the caret stays where it is.
TEST_F(LongTextEditingTest, AFieldBeingEditedScrollsSidewaysWithTheWheel) {
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    window_->addSubview(field);
    window_->layoutIfNeeded();
    auto wheel = [&](double dx) { return field->scrollWheel(WheelEvent{{90, 17}, {dx, 0}}); };
    field->setText(repeated("orothea Lange Smith ", 1'000));
    EXPECT_FALSE(wheel(-50)) << "not being edited";
    ASSERT_TRUE(field->becomeFirstResponder());
    const std::size_t caret = field->caretOffset();
    const Rect before = field->caretRect();
    EXPECT_FALSE(wheel(50)) << "the text's end already shows";
    EXPECT_FALSE(field->scrollWheel(WheelEvent{{90, 17}, {0, 50}})) << "a field does not scroll down";
    EXPECT_TRUE(wheel(-120));
    EXPECT_NEAR(field->caretRect().minX(), before.minX() + 3 * field->font()->lineHeight(), 0.01);
    EXPECT_EQ(field->caretOffset(), caret);
    field->setText("short");
    EXPECT_FALSE(wheel(-50)) << "text that fits does not scroll";
    TextInput::shared().setFirstResponder(nullptr);
}

// In a field holding 750,000 characters, Home and End go to the text's ends, not a field's width along it:
// a letter typed after Home comes first.
TEST_F(LongTextEditingTest, HomeAndEndInALongFieldGoToTheTextsEnds) {
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    window_->addSubview(field);
    window_->layoutIfNeeded();
    ASSERT_TRUE(field->becomeFirstResponder());
    const std::string text = repeated("orothea Lange Smith ", 37'500);
    field->setText(text);
    TextInput::shared().moveCaret(CaretMove::home);
    EXPECT_EQ(field->caretOffset(), 0u);
    TextInput::shared().insertText("x");
    EXPECT_EQ(field->text().substr(0, 4), "xoro");
    TextInput::shared().moveCaret(CaretMove::end);
    EXPECT_EQ(field->caretOffset(), text.size() + 1);
    TextInput::shared().moveCaret(CaretMove::home, true);
    EXPECT_EQ(field->selectedRange().length, text.size() + 1);
    TextInput::shared().setFirstResponder(nullptr);
}

// In a million letters with no space, a word move or a word deletion goes a few hundred bytes at most and
// shapes no more than a move does; presses go on from there, back and forth they keep to the laid-out
// window, and in text with spaces a word move still goes word by word.
TEST_F(LongTextEditingTest, WordMovesInOneLongWordGoAWindowAtATime) {
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    window_->addSubview(field);
    window_->layoutIfNeeded();
    ASSERT_TRUE(field->becomeFirstResponder());
    const std::string text(1'000'000, 'a');
    field->setText(text);
    constexpr std::size_t kWindowAndReach = 8 * 1024;
    std::size_t caret = field->caretOffset();
    for (int press = 0; press < 3; ++press) {
        EXPECT_LE(shapedDuring([] { TextInput::shared().moveCaret(CaretMove::wordLeft); }), kShownBytes);
        EXPECT_LT(field->caretOffset(), caret) << "press " << press;
        EXPECT_GE(field->caretOffset() + kWindowAndReach, caret) << "press " << press;
        caret = field->caretOffset();
    }
    TextInput::shared().moveCaret(CaretMove::wordRight);
    EXPECT_GT(field->caretOffset(), caret);
    EXPECT_LE(field->caretOffset(), caret + kWindowAndReach);
    // Back and forth, the caret keeps to the laid-out window: nothing is laid out again.
    TextInput::shared().moveCaret(CaretMove::wordLeft);
    const std::size_t back = field->caretOffset(), forth = [&] {
        TextInput::shared().moveCaret(CaretMove::wordRight);
        return field->caretOffset();
    }();
    EXPECT_GT(forth, back);
    EXPECT_EQ(shapedDuring([] {
                  TextInput::shared().moveCaret(CaretMove::wordLeft);
                  TextInput::shared().moveCaret(CaretMove::wordRight);
              }),
              0u);
    EXPECT_EQ(field->caretOffset(), forth);
    field->deleteWordBackward();
    EXPECT_LT(field->text().size(), text.size());
    EXPECT_GE(field->text().size() + kWindowAndReach, text.size());

    field->setText("hello big world");
    TextInput::shared().moveCaret(CaretMove::wordLeft);
    EXPECT_EQ(field->caretOffset(), 10u);
    TextInput::shared().setFirstResponder(nullptr);
}

// Where the laid-out window reaches further (a tall text view lays out its lines and two more, here about a
// thousand letters), a word move in a longer word goes its reach, 256 bytes a press, and no further.
TEST_F(LongTextEditingTest, WordMovesInOneLongWordGoTheirReachWhereTheWindowGoesFurther) {
    openHeadlessWindow({400, 600}, 1);
    auto view = TextView::make({10, 10, 380, 580});
    window_->addSubview(view);
    window_->layoutIfNeeded();
    view->setText(std::string(100'000, 'a'));
    ASSERT_TRUE(view->becomeFirstResponder());
    TextInput::shared().moveCaret(CaretMove::documentStart);
    ASSERT_EQ(view->caretOffset(), 0u);
    constexpr std::size_t kReach = 256;
    for (std::size_t press = 1; press <= 3; ++press) {
        TextInput::shared().moveCaret(CaretMove::wordRight);
        EXPECT_EQ(view->caretOffset(), press * kReach) << "press " << press;
    }
    TextInput::shared().moveCaret(CaretMove::wordLeft);
    EXPECT_EQ(view->caretOffset(), 2 * kReach);
}

class TextViewWheelTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view_ = TextView::make({10, 10, 180, 110});
        window_->addSubview(view_);
        window_->layoutIfNeeded();
    }
    bool wheel(double dy) { return view_->scrollWheel(WheelEvent{{90, 55}, {0, dy}}); }
    std::shared_ptr<TextView> view_;
};

// The wheel scrolls the text three lines a notch (a fraction of a notch in proportion) within its ends and
// leaves the caret where it is; it says no when the text cannot move that way.
TEST_F(TextViewWheelTest, TheWheelScrollsTheTextThreeLinesANotchWithinItsEnds) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\n";
    view_->setText(text);
    ASSERT_TRUE(view_->becomeFirstResponder());
    for (int i = 0; i < 50; ++i)
        TextInput::shared().moveCaret(CaretMove::up);
    ASSERT_EQ(view_->caretOffset(), 0u);
    const Rect before = view_->caretRect();
    const double line = view_->font()->lineHeight();
    EXPECT_FALSE(wheel(-10)) << "the text's start already shows";
    EXPECT_TRUE(wheel(120));
    EXPECT_NEAR(view_->caretRect().minY(), before.minY() - 3 * line, 0.01) << "a notch";
    EXPECT_TRUE(wheel(-40));
    EXPECT_NEAR(view_->caretRect().minY(), before.minY() - 2 * line, 0.01) << "a third of a notch back";
    EXPECT_EQ(view_->caretOffset(), 0u);
    // Down to the end, and no further: the caret stays at the start, above the view.
    int turns = 0;
    while (turns < 100 && wheel(120))
        ++turns;
    EXPECT_GT(turns, 3);
    EXPECT_LT(turns, 100);
    EXPECT_FALSE(wheel(120));
    EXPECT_LT(view_->caretRect().maxY(), view_->bounds().minY());
    EXPECT_EQ(view_->caretOffset(), 0u);
    TextInput::shared().setFirstResponder(nullptr);
}

// In a long text the wheel goes as far as it is turned, what comes into view being laid out; the caret left
// behind comes back into view with the next key.
TEST_F(TextViewWheelTest, TheWheelGoesFarInLongTextAndTheNextKeyBringsTheCaretBack) {
    view_->setText(repeated("orothea Lange Smith ", 50'000));
    ASSERT_TRUE(view_->becomeFirstResponder());
    const std::size_t caret = view_->caretOffset();
    int turns = 0;
    while (turns < 200 && wheel(-120))
        ++turns;
    EXPECT_EQ(turns, 200) << "the wheel stopped before the text's start";
    EXPECT_EQ(view_->caretOffset(), caret);
    EXPECT_GT(view_->caretRect().minY(), view_->bounds().maxY()) << "the caret is below the view";
    TextInput::shared().insertText("!");
    const Rect back = view_->caretRect();
    EXPECT_GE(back.minY(), view_->bounds().minY());
    EXPECT_LE(back.maxY(), view_->bounds().maxY());
    // What shows 200 turns up is the text there: a click puts the caret in it, about as many lines up.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(wheel(-120));
    touch(1, TouchPhase::began, {100, 60});
    touch(1, TouchPhase::ended, {100, 60});
    const double lines = 200 * 3;
    const double up = static_cast<double>(view_->text().size() - view_->caretOffset());
    EXPECT_GT(up, lines * 10) << "lines hold more than 10 characters";
    EXPECT_LT(up, lines * 30) << "lines hold fewer than 30 characters";
    TextInput::shared().setFirstResponder(nullptr);
}

// One turn of ten or a hundred view heights at once (a fast fling) goes that far, or as far as the text was
// laid out, and leaves no part of the view without text.
TEST_F(TextViewWheelTest, AFarTurnAtOnceLeavesNoPartOfTheViewBlank) {
    view_->setText(repeated("orothea Lange Smith ", 50'000));
    std::shared_ptr<TextEditor> editor;
    for (const auto& sub : view_->subviews())
        if (auto e = std::dynamic_pointer_cast<TextEditor>(sub))
            editor = e;
    ASSERT_TRUE(editor);
    const double height = editor->bounds().size.height;
    const double notchesAView = height / (3 * view_->font()->lineHeight());
    for (double views : {10.0, -10.0, 100.0}) {
        SCOPED_TRACE(views);
        const std::size_t firstShown = editor->offsetAt({5, 5});
        ASSERT_TRUE(wheel(views * notchesAView * 120));
        const double top = -editor->contentOffset().y;
        const auto [begin, end] = editor->laidOutRange();
        EXPECT_TRUE(begin == 0 || top >= 0) << "blank above the text";
        EXPECT_TRUE(end == editor->text().size() || top + height <= editor->laidOutText().size().height)
            << "blank below the text";
        // About twenty characters a line: the text went at least a few views' worth.
        const std::size_t nowShown = editor->offsetAt({5, 5});
        const double went = std::abs(static_cast<double>(nowShown) - static_cast<double>(firstShown));
        EXPECT_GT(went, std::min(std::abs(views), 10.0) * 5 * 10) << "the text hardly moved";
    }
}

} // namespace
} // namespace quorbel::ui
