#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>

#include "../GpuUiTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

bool isInk(graphics::Rgba8 p) {
    return p.r < 128 && p.g < 128 && p.b < 128;
}

class TextViewTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        auto root = addWhiteRoot();
        view_ = TextView::make(frame_);
        view_->setPlaceholder("How can we help?");
        root->addSubview(view_);
        window_->layoutIfNeeded(); // typed into as laid out on screen
        touch(1, TouchPhase::began, {100, 60});
        touch(1, TouchPhase::ended, {100, 60});
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        GpuUiTest::TearDown();
    }
    void press(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        EXPECT_TRUE(TextInput::shared().handleSDLEvent(event));
    }
    // Rows of the snapshot with ink inside the view, grouped into lines of text (runs of inked rows).
    static int inkedLines(const graphics::Image& image, Rect r) {
        int lines = 0;
        bool previous = false;
        for (int y = static_cast<int>(r.minY()) + 1; y < static_cast<int>(r.maxY()) - 1; ++y) {
            bool inked = false;
            for (int x = static_cast<int>(r.minX()) + 2; x < static_cast<int>(r.maxX()) - 2 && !inked; ++x)
                inked = isInk(image.pixel(x, y));
            lines += inked && !previous;
            previous = inked;
        }
        return lines;
    }
    const Rect frame_{10, 10, 180, 110};
    std::shared_ptr<TextView> view_;
};

// A message longer than the view wraps at its width and scrolls: the view is full of lines, none drawn
// outside it, and the caret's line, with the last word typed, shows at the bottom. Moving the caret back up
// to the start scrolls the first line back.
TEST_F(TextViewTest, ALongMessageWrapsAndKeepsTheCaretLineInView) {
    ASSERT_TRUE(view_->isEditing());
    std::string message;
    for (int i = 0; i < 40; ++i)
        message += "word ";
    message += "END";
    for (char c : message)
        TextInput::shared().insertText(std::string(1, c));
    EXPECT_EQ(view_->text(), message);
    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    testing::savePNG(*snapshot, "text_view_long_message.png");

    const double lineHeight = view_->font()->lineHeight();
    const int visibleLines = static_cast<int>((frame_.size.height - 16) / lineHeight);
    EXPECT_GE(inkedLines(*snapshot, frame_), visibleLines);
    for (int y = static_cast<int>(frame_.maxY()) + 1; y < snapshot->height(); ++y)
        for (int x = 0; x < snapshot->width(); ++x)
            ASSERT_FALSE(isInk(snapshot->pixel(x, y))) << "ink below the view at " << x << "," << y;
    const Rect caret = view_->convert(view_->caretRect(), nullptr);
    EXPECT_GE(caret.minY(), frame_.minY());
    EXPECT_LE(caret.maxY(), frame_.maxY());
    // "END" is drawn left of the caret on its line.
    const double endWidth = TextLayout("END", view_->font(), {}).lines().at(0).rect.size.width;
    int inked = 0;
    for (int x = static_cast<int>(caret.minX() - endWidth); x < static_cast<int>(caret.minX()); ++x)
        for (int y = static_cast<int>(caret.minY()); y < static_cast<int>(caret.maxY()); ++y)
            if (isInk(snapshot->pixel(x, y))) {
                ++inked;
                break;
            }
    EXPECT_GE(inked, 0.6 * endWidth);

    for (int i = 0; i < 20; ++i)
        press(SDLK_UP);
    EXPECT_EQ(view_->caretOffset(), 0u);
    const Rect top = view_->convert(view_->caretRect(), nullptr);
    EXPECT_GE(top.minY(), frame_.minY());
    EXPECT_LT(top.minY(), frame_.minY() + lineHeight);
}

TEST_F(TextViewTest, AViewThatLeavesTheWindowGivesUpTheKeyboard) {
    ASSERT_TRUE(view_->isFirstResponder());
    view_->superview()->removeFromSuperview();
    TextInput::shared().insertText("x");
    EXPECT_EQ(view_->text(), "");
    EXPECT_EQ(TextInput::shared().firstResponder(), nullptr);
}

// Return starts a new line; a space at the end moves the caret; Up and Down move between lines near the same
// x, Home and End to a line's ends.
TEST_F(TextViewTest, ReturnStartsALineAndTheArrowsMoveBetweenLines) {
    for (const char* part : {"first line", "\n", "second"})
        TextInput::shared().insertText(part);
    press(SDLK_RETURN);
    TextInput::shared().insertText("third");
    EXPECT_EQ(view_->text(), "first line\nsecond\nthird");
    // A space typed at the end moves the caret on by a space's width, though nothing is drawn for it.
    const double beforeSpace = view_->caretRect().minX();
    TextInput::shared().insertText(" ");
    const double space = TextLayout("a b", view_->font(), {}).lines().at(0).rect.size.width -
                         TextLayout("ab", view_->font(), {}).lines().at(0).rect.size.width;
    EXPECT_NEAR(view_->caretRect().minX() - beforeSpace, space, 0.5);
    press(SDLK_BACKSPACE);
    press(SDLK_UP); // from the end of "third" to near the end of "second" above it
    const std::size_t onSecond = view_->caretOffset();
    EXPECT_GE(onSecond, 11u + 4);
    EXPECT_LE(onSecond, 11u + 6);
    press(SDLK_HOME);
    EXPECT_EQ(view_->caretOffset(), 11u);
    press(SDLK_UP);
    EXPECT_EQ(view_->caretOffset(), 0u);
    press(SDLK_END);
    EXPECT_EQ(view_->caretOffset(), 10u);
    press(SDLK_DOWN);
    EXPECT_EQ(view_->caretOffset(), 17u); // "second" is shorter than "first line": its end
    press(SDLK_DOWN);
    press(SDLK_DOWN);
    EXPECT_EQ(view_->caretOffset(), view_->text().size());
    press(SDLK_BACKSPACE);
    EXPECT_EQ(view_->text(), "first line\nsecond\nthir");
}

// Each paragraph keeps its own direction: a Hebrew paragraph under a Latin one stands at the right, its
// caret moves forward with Left, and a click at its right end is its start.
TEST_F(TextViewTest, EachParagraphHasItsOwnDirection) {
    const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd"; // shin lamed vav final-mem
    TextInput::shared().insertText("abc\n" + hebrew);
    const Rect bounds = view_->bounds();
    EXPECT_LT(view_->caretRect().maxX(), bounds.maxX() - 20) << "the end of Hebrew text is at its left";
    press(SDLK_HOME);
    EXPECT_EQ(view_->caretOffset(), 4u);
    EXPECT_GT(view_->caretRect().minX(), bounds.maxX() - 12) << "its start is at the right";
    press(SDLK_LEFT);
    EXPECT_EQ(view_->caretOffset(), 6u);
    press(SDLK_UP);
    EXPECT_LE(view_->caretOffset(), 3u);
    press(SDLK_HOME);
    EXPECT_EQ(view_->caretOffset(), 0u);
    press(SDLK_RIGHT); // left to right above
    EXPECT_EQ(view_->caretOffset(), 1u);
    const double lineHeight = view_->font()->lineHeight();
    const Point secondLine = view_->convert(Point{bounds.maxX() - 10, 8 + 1.5 * lineHeight}, nullptr);
    touch(1, TouchPhase::began, secondLine);
    touch(1, TouchPhase::ended, secondLine);
    EXPECT_EQ(view_->caretOffset(), 4u);
}

} // namespace
} // namespace quorbel::ui
