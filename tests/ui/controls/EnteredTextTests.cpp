#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/containers/Clipboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"

namespace quorbel::ui {
namespace {

class EnteredTextTest : public testing::UiTest {
protected:
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
};

// Text given, typed or pasted is taken in alike: a one-line field turns line breaks and tabs into spaces, a
// text view keeps them as newlines and tabs; other control characters are dropped by both.
TEST_F(EnteredTextTest, LineBreaksTabsAndControlsAreTakenInAlikeHoweverTheTextComes) {
    struct Row {
        std::string entered, inField, inView;
    };
    const std::vector<Row> rows = {
        {"first\nsecond", "first second", "first\nsecond"},
        {"a\r\nb\rc", "a b c", "a\nb\nc"},
        {"a\tb", "a b", "a\tb"},
        {"a\x01\x1b\x7f"
         "b",
         "ab", "ab"},
    };
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    auto view = TextView::make({10, 60, 180, 110});
    window_->addSubview(field);
    window_->addSubview(view);
    enum class Way { given, typed, pasted };
    for (const Way way : {Way::given, Way::typed, Way::pasted}) {
        for (const Row& row : rows) {
            for (EditableTextControl* control : {static_cast<EditableTextControl*>(field.get()),
                                                 static_cast<EditableTextControl*>(view.get())}) {
                const bool isField = control == field.get();
                ASSERT_TRUE(control->becomeFirstResponder());
                if (isField)
                    field->setText("");
                else
                    view->setText("");
                if (way == Way::given) {
                    if (isField)
                        field->setText(row.entered);
                    else
                        view->setText(row.entered);
                } else if (way == Way::typed) {
                    TextInput::shared().insertText(row.entered);
                } else {
                    Clipboard::setString(row.entered);
                    TextInput::shared().paste();
                }
                const std::string& shown = isField ? field->text() : view->text();
                EXPECT_EQ(shown, isField ? row.inField : row.inView)
                    << (isField ? "field" : "view") << ", way " << static_cast<int>(way) << ": "
                    << row.entered;
            }
        }
    }
}

// A field given text with a line break shows one line: Up goes to its start as Home does, Down to its end.
TEST_F(EnteredTextTest, AFieldGivenLinesShowsThemOnOneLine) {
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    window_->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("first\nsecond");
    EXPECT_EQ(field->text(), "first second");
    const std::size_t end = field->caretOffset();
    TextInput::shared().moveCaret(CaretMove::up);
    EXPECT_EQ(field->caretOffset(), 0u);
    TextInput::shared().moveCaret(CaretMove::down);
    EXPECT_EQ(field->caretOffset(), end);
    TextInput::shared().moveCaret(CaretMove::home);
    EXPECT_EQ(field->caretOffset(), 0u);
}

} // namespace
} // namespace quorbel::ui
