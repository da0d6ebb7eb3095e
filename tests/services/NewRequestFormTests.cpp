#include <gtest/gtest.h>

#include <string>

#include "../ui/UiTestSupport.h"
#include "platform/services/helpdesk/NewRequestViewController.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"

namespace quorbel::services::helpdesk {
namespace {

class NewRequestFormTest : public ui::testing::UiTest {
protected:
    void TearDown() override {
        ui::TextInput::shared().setFirstResponder(nullptr);
        UiTest::TearDown();
    }
};

// The message a person writes is an area of several lines: a click in it starts editing, a long message
// wraps inside it, and the line being written stays in view.
TEST_F(NewRequestFormTest, TheMessageWrapsInAnAreaOfSeveralLinesWithTheCaretLineInView) {
    auto form = NewRequestViewController::make({"Support", {}});
    window_->setRootViewController(form);
    window_->layoutIfNeeded();
    auto message = form->messageField();
    const ui::Rect area = message->convert(message->bounds(), nullptr);
    const double lineHeight = message->font()->lineHeight();
    EXPECT_GE(area.size.height, 4 * lineHeight);
    const ui::Point inside{area.midX(), area.minY() + 20};
    touch(1, ui::TouchPhase::began, inside);
    touch(1, ui::TouchPhase::ended, inside);
    ASSERT_TRUE(message->isEditing());
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "The export stops at 80% ";
    ui::TextInput::shared().insertText(text);
    ui::TextInput::shared().insertText("last");
    EXPECT_EQ(message->text(), text + "last");
    const ui::Rect caret = message->convert(message->caretRect(), nullptr);
    EXPECT_GE(caret.minY(), area.minY());
    EXPECT_LE(caret.maxY(), area.maxY());
    EXPECT_GE(caret.minY(), area.maxY() - 2 * lineHeight) << "the last line is at the bottom";
    EXPECT_LE(caret.maxX(), area.maxX());
}

} // namespace
} // namespace quorbel::services::helpdesk
