#include <gtest/gtest.h>

#include <string>

#include "../UiTestSupport.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

// The left button arrives as one finger: a press, moves and a release; a second press soon after a click
// beside it is its second tap.
class TextSelectionMouseTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        openHeadlessWindow({400, 300}, 1);
        field_ = std::make_shared<TextField>(Rect{kFieldLeft, 10, 380, 34});
        field_->setText("hello big world");
        window_->addSubview(field_);
        view_ = TextView::make({10, 60, 380, 200});
        view_->setText("first line\nsecond line");
        window_->addSubview(view_);
        window_->layoutIfNeeded();
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
    // Where the pen stands before the character at `index` of the field's one-glyph-a-letter text.
    double penAt(std::size_t index) const {
        const TextLayout layout(field_->text(), field_->font(), {});
        const auto& glyphs = layout.lines().at(0).glyphs;
        return index < glyphs.size() ? kFieldLeft + kInset + glyphs[index].position.x
                                     : kFieldLeft + kInset + layout.lines().at(0).rect.maxX();
    }
    void click(Point at) {
        touch(1, TouchPhase::began, at);
        touch(1, TouchPhase::ended, at);
    }
    void drag(Point from, Point to) {
        touch(1, TouchPhase::began, from);
        touch(1, TouchPhase::moved, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        touch(1, TouchPhase::moved, to);
        touch(1, TouchPhase::ended, to);
    }
    void shiftClick(Point at) {
        window_->sendTouches({{1, TouchPhase::began, at, true}});
        window_->sendTouches({{1, TouchPhase::ended, at}});
    }
    static constexpr double kFieldLeft = 10, kInset = 7, kFieldY = 27;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<TextView> view_;
};

// A drag selects from where it went down to where it is let go, either way, in a field not yet edited too;
// typing then replaces the selection.
TEST_F(TextSelectionMouseTest, ADragSelectsTheTextItCrosses) {
    drag({penAt(6) + 1, kFieldY}, {penAt(9) + 1, kFieldY});
    ASSERT_TRUE(field_->isEditing());
    EXPECT_EQ(field_->caretOffset(), 9u);
    EXPECT_EQ(field_->selectedRange().location, 6u);
    EXPECT_EQ(field_->selectedRange().length, 3u);
    advance(1);
    drag({penAt(9) + 1, kFieldY}, {penAt(0) + 1, kFieldY});
    EXPECT_EQ(field_->caretOffset(), 0u);
    EXPECT_EQ(field_->selectedRange().length, 9u);
    TextInput::shared().insertText("goodbye");
    EXPECT_EQ(field_->text(), "goodbye world");
    // A click drops the selection.
    advance(1);
    click({penAt(3) + 1, kFieldY});
    EXPECT_EQ(field_->caretOffset(), 3u);
    EXPECT_EQ(field_->selectedRange().length, 0u);
}

// In the message area a drag selects across lines, instead of only moving the caret.
TEST_F(TextSelectionMouseTest, ADragInTheMessageAreaSelectsAcrossLines) {
    const double line = view_->font()->lineHeight();
    const Point firstLine{19, 60 + 8 + line / 2}, secondLineEnd{380, 60 + 8 + line * 1.5};
    drag(firstLine, secondLineEnd);
    ASSERT_TRUE(view_->isEditing());
    EXPECT_EQ(view_->selectedRange().location, 0u);
    EXPECT_EQ(view_->selectedRange().length, view_->text().size());
    TextInput::shared().insertText("x");
    EXPECT_EQ(view_->text(), "x");
}

// A double click selects the word under it; a second click that comes late, or far, only puts the caret.
TEST_F(TextSelectionMouseTest, ADoubleClickSelectsAWord) {
    const Point onBig{penAt(7) + 2, kFieldY};
    click(onBig);
    advance(0.1);
    click(onBig);
    ASSERT_TRUE(field_->isEditing());
    EXPECT_EQ(field_->selectedRange().location, 6u);
    EXPECT_EQ(field_->selectedRange().length, 3u);
    TextInput::shared().insertText("small");
    EXPECT_EQ(field_->text(), "hello small world");

    advance(1);
    click(onBig);
    advance(1);
    click(onBig);
    EXPECT_EQ(field_->selectedRange().length, 0u);
    click({onBig.x + 40, kFieldY});
    EXPECT_EQ(field_->selectedRange().length, 0u);
}

// A field not being edited shows its text from the start, however wide: a drag or a click there selects or
// puts the caret in the text under the pointer, as it is shown.
TEST_F(TextSelectionMouseTest, APressOnAFieldNotEditedFindsTheTextAsItIsShown) {
    std::string text;
    while (text.size() < 135)
        text += "hello big world ";
    text.resize(135);
    field_->setText(text);
    window_->layoutIfNeeded();
    ASSERT_GT(penAt(text.size()), kFieldLeft + 380) << "the text is wider than the field";
    drag({penAt(2) + 1, kFieldY}, {penAt(6) + 1, kFieldY});
    ASSERT_TRUE(field_->isEditing());
    EXPECT_EQ(field_->selectedRange().location, 2u);
    EXPECT_EQ(field_->selectedRange().length, 4u);
    // The caret is drawn over its place, in the field's coordinates.
    EXPECT_NEAR(kFieldLeft + field_->caretRect().midX(), penAt(6), 2) << "the text moved as editing began";

    ASSERT_TRUE(field_->resignFirstResponder());
    advance(1);
    click({penAt(3) + 1, kFieldY});
    ASSERT_TRUE(field_->isEditing());
    EXPECT_EQ(field_->caretOffset(), 3u);
    EXPECT_EQ(field_->selectedRange().length, 0u);
    EXPECT_NEAR(kFieldLeft + field_->caretRect().midX(), penAt(3), 2);
}

// A click with Shift held extends the selection from its anchor to where it lands, either side of it, in a
// field and in the message area; a drag that starts with Shift goes on extending it.
TEST_F(TextSelectionMouseTest, AShiftClickExtendsTheSelectionFromItsAnchor) {
    click({penAt(3) + 1, kFieldY}); // hel|lo
    ASSERT_TRUE(field_->isEditing());
    advance(1);
    shiftClick({penAt(9) + 1, kFieldY});
    EXPECT_EQ(field_->caretOffset(), 9u);
    EXPECT_EQ(field_->selectedRange().location, 3u);
    EXPECT_EQ(field_->selectedRange().length, 6u);
    advance(1);
    shiftClick({penAt(1) + 1, kFieldY});
    EXPECT_EQ(field_->caretOffset(), 1u);
    EXPECT_EQ(field_->selectedRange().location, 1u);
    EXPECT_EQ(field_->selectedRange().length, 2u) << "from the same anchor";
    advance(1);
    window_->sendTouches({{1, TouchPhase::began, {penAt(5) + 1, kFieldY}, true}});
    touch(1, TouchPhase::moved, {penAt(12) + 1, kFieldY});
    touch(1, TouchPhase::ended, {penAt(12) + 1, kFieldY});
    EXPECT_EQ(field_->selectedRange().location, 3u);
    EXPECT_EQ(field_->selectedRange().length, 9u);

    const double line = view_->font()->lineHeight();
    const double textTop = 60 + 8;
    click({19, textTop + line / 2}); // at the start of "first line"
    ASSERT_TRUE(view_->isEditing());
    advance(1);
    shiftClick({380, textTop + line * 1.5}); // past the end of "second line"
    EXPECT_EQ(view_->selectedRange().location, 0u);
    EXPECT_EQ(view_->selectedRange().length, view_->text().size());
}

} // namespace
} // namespace quorbel::ui
