#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "../text/TextTestSupport.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/containers/Clipboard.h"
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

// A field being edited takes a sideways wheel when its text is wider than it, within the text's ends; the
// caret stays where it is.
TEST_F(LongTextEditingTest, AFieldBeingEditedScrollsSidewaysWithTheWheel) {
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    window_->addSubview(field);
    window_->layoutIfNeeded();
    auto wheel = [&](double dx) { return field->scrollWheel(WheelEvent{{90, 17}, {dx, 0}, false}); };
    field->setText(repeated("orothea Lange Smith ", 1'000));
    EXPECT_FALSE(wheel(-50)) << "not being edited";
    ASSERT_TRUE(field->becomeFirstResponder());
    const std::size_t caret = field->caretOffset();
    const Rect before = field->caretRect();
    EXPECT_FALSE(wheel(50)) << "the text's end already shows";
    EXPECT_FALSE(field->scrollWheel(WheelEvent{{90, 17}, {0, 50}, false})) << "a field does not scroll down";
    EXPECT_TRUE(wheel(-50));
    EXPECT_NEAR(field->caretRect().minX(), before.minX() + 50, 0.01);
    EXPECT_EQ(field->caretOffset(), caret);
    field->setText("short");
    EXPECT_FALSE(wheel(-50)) << "text that fits does not scroll";
    TextInput::shared().setFirstResponder(nullptr);
}

class TextViewWheelTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view_ = TextView::make({10, 10, 180, 110});
        window_->addSubview(view_);
        window_->layoutIfNeeded();
    }
    bool wheel(double dy) { return view_->scrollWheel(WheelEvent{{90, 55}, {0, dy}, false}); }
    std::shared_ptr<TextView> view_;
};

// The wheel scrolls the text by its delta within its ends and leaves the caret where it is; it says no when
// the text cannot move that way.
TEST_F(TextViewWheelTest, TheWheelScrollsTheTextWithinItsEnds) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\n";
    view_->setText(text);
    ASSERT_TRUE(view_->becomeFirstResponder());
    for (int i = 0; i < 50; ++i)
        TextInput::shared().moveCaret(CaretMove::up);
    ASSERT_EQ(view_->caretOffset(), 0u);
    const Rect before = view_->caretRect();
    EXPECT_FALSE(wheel(-10)) << "the text's start already shows";
    EXPECT_TRUE(wheel(60));
    EXPECT_NEAR(view_->caretRect().minY(), before.minY() - 60, 0.01);
    EXPECT_TRUE(wheel(-30));
    EXPECT_NEAR(view_->caretRect().minY(), before.minY() - 30, 0.01);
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
    const double lines = 200 * 120 / view_->font()->lineHeight();
    const double up = static_cast<double>(view_->text().size() - view_->caretOffset());
    EXPECT_GT(up, lines * 10) << "lines hold more than 10 characters";
    EXPECT_LT(up, lines * 30) << "lines hold fewer than 30 characters";
    TextInput::shared().setFirstResponder(nullptr);
}

} // namespace
} // namespace quorbel::ui
