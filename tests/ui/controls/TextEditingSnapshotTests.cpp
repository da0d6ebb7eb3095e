#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include <SDL.h>

#include "../GpuUiTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

// Pixel columns and rows of a rectangle of a snapshot.
struct Box {
    int left = -1, right = -1, top = -1, bottom = -1;
    bool found() const { return left >= 0; }
    int width() const { return found() ? right - left + 1 : 0; }
    int height() const { return found() ? bottom - top + 1 : 0; }
    void add(int x, int y) {
        left = left < 0 ? x : std::min(left, x);
        right = std::max(right, x);
        top = top < 0 ? y : std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

bool isInk(graphics::Rgba8 p) {
    return p.r < 128 && p.g < 128 && p.b < 128;
}
bool isCaret(graphics::Rgba8 p) {
    return p.b > 200 && p.r < 100;
}

// Where pixels of a kind lie within columns [left, right) and rows [top, bottom).
template <typename Kind>
Box find(const graphics::Image& image, int left, int right, int top, int bottom, Kind kind) {
    Box box;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
            if (kind(image.pixel(x, y)))
                box.add(x, y);
    return box;
}

double textWidth(const std::string& character, const std::shared_ptr<const Font>& font) {
    return TextLayout(character, font, {}).lines().at(0).rect.size.width;
}

class TextEditingSnapshotTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        auto root = addWhiteRoot();
        field_ = std::make_shared<TextField>(frame_);
        field_->setBorderStyle(TextBorderStyle::roundedRect);
        root->addSubview(field_);
        window_->layoutIfNeeded(); // typed into as laid out on screen
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        GpuUiTest::TearDown();
    }
    // Types one character at a time, as a person does.
    void type(const std::string& character, int times) {
        for (int i = 0; i < times; ++i)
            TextInput::shared().insertText(character);
    }
    const Rect frame_{10, 10, 180, 34};
    std::shared_ptr<TextField> field_;
};

// Typed past the field's width, the text scrolls: the caret stands inside the field with the last typed
// character beside it, whole (a wide W or shin), left to right and right to left. The forty letters typed
// first, then sixty spaces, have scrolled out of view: the field shows spaces on its other side, not the
// text's start cut with "…".
TEST_F(TextEditingSnapshotTest, TheLastTypedCharacterShowsBesideTheCaretAfterAHundred) {
    struct Case {
        const char* name;
        std::string filler, last;
        bool rightToLeft;
    };
    for (const Case& c : {Case{"ltr", "a", "W", false}, Case{"rtl", "\u05d5", "\u05e9", true}}) {
        field_->setText("");
        ASSERT_TRUE(field_->becomeFirstResponder());
        type(c.filler, 40);
        type(" ", 60);
        type(c.last, 1);
        auto snapshot = window_->snapshot();
        ASSERT_TRUE(snapshot);
        testing::savePNG(*snapshot, std::string("text_field_typed_past_width_") + c.name + ".png");
        const int top = static_cast<int>(frame_.minY()) + 2, bottom = static_cast<int>(frame_.maxY()) - 2;
        const Box caret = find(*snapshot, 0, snapshot->width(), top, bottom, isCaret);
        ASSERT_TRUE(caret.found()) << c.name;
        EXPECT_GE(caret.left, frame_.minX()) << c.name;
        EXPECT_LE(caret.right, frame_.maxX()) << c.name;
        const double width = textWidth(c.last, field_->font());
        const int from = c.rightToLeft ? caret.right + 1 : caret.left - static_cast<int>(width) - 2;
        const Box ink = find(*snapshot, from, from + static_cast<int>(width) + 2, top, bottom, isInk);
        EXPECT_GE(ink.width(), 0.7 * width) << c.name;
        EXPECT_GE(ink.height(), 0.6 * field_->font()->capHeight()) << c.name;
        const int half = static_cast<int>(frame_.midX());
        const Box other = c.rightToLeft
                              ? find(*snapshot, half, static_cast<int>(frame_.maxX()), top, bottom, isInk)
                              : find(*snapshot, static_cast<int>(frame_.minX()), half, top, bottom, isInk);
        EXPECT_FALSE(other.found()) << c.name << ": ink at " << other.left << "-" << other.right;
        // Nothing is drawn outside the field.
        EXPECT_FALSE(find(*snapshot, static_cast<int>(frame_.maxX()) + 1, snapshot->width(), 0,
                          static_cast<int>(frame_.maxY()) + 4, [](auto p) { return isInk(p) || isCaret(p); })
                         .found())
            << c.name;
    }
}

// A click in scrolled text puts the caret at the character drawn there: ten x widths left of where the
// caret is drawn after a hundred x.
TEST_F(TextEditingSnapshotTest, AClickInScrolledTextPutsTheCaretAtTheCharacterDrawnThere) {
    ASSERT_TRUE(field_->becomeFirstResponder());
    type("x", 100);
    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    const Box caret = find(*snapshot, 0, snapshot->width(), static_cast<int>(frame_.minY()) + 2,
                           static_cast<int>(frame_.maxY()) - 2, isCaret);
    ASSERT_TRUE(caret.found());
    const double x = textWidth("x", field_->font());
    const double end = caret.left - 1; // the caret is drawn a point after its place
    const Point at{end - 10 * x + 0.3 * x, frame_.midY()};
    touch(1, TouchPhase::began, at);
    touch(1, TouchPhase::ended, at);
    EXPECT_EQ(field_->caretOffset(), 90u);
    TextInput::shared().insertText("Y");
    EXPECT_EQ(field_->text().find('Y'), 90u);
}

// The frame on screen follows the caret: a key that only moves it, and a click, are drawn at the next frame.
TEST_F(TextEditingSnapshotTest, ACaretMoveIsDrawnAtTheNextFrame) {
    window_->makeKeyAndVisible();
    ASSERT_TRUE(field_->becomeFirstResponder());
    type("hello", 1);
    advance(0.1);
    for (auto [key, name] : {std::pair{SDLK_LEFT, "left"}, {SDLK_HOME, "home"}, {SDLK_END, "end"}}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        ASSERT_TRUE(TextInput::shared().handleSDLEvent(event));
        advance(0.1);
        testing::expectPresentedFrameIsCurrent(*window_, std::string("caret_moved_") + name);
    }
    touch(1, TouchPhase::began, {20, 27});
    touch(1, TouchPhase::ended, {20, 27});
    EXPECT_EQ(field_->caretOffset(), 0u);
    advance(0.1);
    testing::expectPresentedFrameIsCurrent(*window_, "caret_clicked");
}

} // namespace
} // namespace quorbel::ui
