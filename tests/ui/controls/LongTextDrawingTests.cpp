#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../GpuUiTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

bool isInk(graphics::Rgba8 p) {
    return p.r < 128 && p.g < 128 && p.b < 128;
}

// 20,000 different ideographs, each a glyph of its own.
std::string ideographs() {
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 20'000; ++c) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

class LongTextDrawingTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        openHeadlessWindow({200, 300}, 2);
        root_ = std::make_shared<View>(window_->bounds());
        root_->setBackgroundColor(Color::white());
        window_->addSubview(root_);
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        GpuUiTest::TearDown();
    }

    // Every letter of `typed` drawn left of the caret (window points) and inside `area` has ink in its
    // columns on the caret's line: none of them is left out.
    void expectLettersLeftOfCaret(const std::string& typed, const Rect& caret, const Rect& area,
                                  const std::shared_ptr<const Font>& font, const std::string& name) {
        auto snapshot = window_->snapshot();
        ASSERT_TRUE(snapshot);
        testing::savePNG(*snapshot, name + ".png");
        const TextLayout letters(typed, font, {});
        const auto& glyphs = letters.lines().at(0).glyphs;
        const double width = letters.lines().at(0).rect.size.width;
        const double scale = window_->scale();
        int checked = 0;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const double right = i + 1 < glyphs.size() ? glyphs[i + 1].position.x : width;
            const double left = caret.midX() - width + glyphs[i].position.x;
            const double end = caret.midX() - width + right;
            if (left < area.minX() + 1 || end > area.maxX())
                continue;
            ++checked;
            bool inked = false;
            for (int x = static_cast<int>((left + 0.5) * scale); x < static_cast<int>((end - 0.5) * scale);
                 ++x)
                for (int y = static_cast<int>(caret.minY() * scale);
                     y < static_cast<int>(caret.maxY() * scale); ++y)
                    inked = inked || isInk(snapshot->pixel(x, y));
            EXPECT_TRUE(inked) << name << ": letter " << typed[i] << " is not drawn at " << left;
        }
        EXPECT_GE(checked, 8) << name;
    }

    std::shared_ptr<View> root_;
};

// 20,000 different ideographs are more glyphs than the glyph store holds: what is typed after them in a field
// and in a text view is drawn all the same, every letter of it.
TEST_F(LongTextDrawingTest, LettersTypedAfterTwentyThousandIdeographsAreDrawn) {
    const std::string typed = "abcdefghijklmnopqrstZ";
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    root_->addSubview(field);
    window_->layoutIfNeeded();
    field->setText(ideographs());
    ASSERT_TRUE(field->becomeFirstResponder());
    for (char c : typed)
        TextInput::shared().insertText(std::string(1, c));
    expectLettersLeftOfCaret(typed, field->convert(field->caretRect(), nullptr), field->frame(),
                             field->font(), "field_after_ideographs");
    TextInput::shared().setFirstResponder(nullptr);

    auto view = TextView::make({10, 60, 180, 110});
    root_->addSubview(view);
    window_->layoutIfNeeded();
    view->setText(ideographs());
    ASSERT_TRUE(view->becomeFirstResponder());
    for (char c : typed)
        TextInput::shared().insertText(std::string(1, c));
    expectLettersLeftOfCaret(typed, view->convert(view->caretRect(), nullptr), view->frame().insetBy(8, 0),
                             view->font(), "view_after_ideographs");
}

// A letter with ten thousand marks at the end of a field is drawn whole beside the caret after it: the
// letter's own body has ink just left of the caret, where an "e" of the field's font stands between its
// baseline and its x-height, not only the marks stacked above it.
TEST_F(LongTextDrawingTest, ALetterWithTenThousandMarksIsDrawnWhole) {
    std::string letter = "e";
    for (int i = 0; i < 10'000; ++i)
        letter += "\u0301";
    auto field = std::make_shared<TextField>(Rect{10, 10, 180, 34});
    root_->addSubview(field);
    window_->layoutIfNeeded();
    field->setText("abc " + letter);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    testing::savePNG(*snapshot, "field_letter_with_marks.png");
    const Rect caret = field->convert(field->caretRect(), nullptr);
    const TextLayout e("e", field->font(), {});
    const double width = e.lines().at(0).rect.size.width, scale = window_->scale();
    const double baseline = caret.minY() + field->font()->ascender();
    int inked = 0;
    for (int x = static_cast<int>((caret.minX() - width + 1) * scale);
         x < static_cast<int>(caret.minX() * scale); ++x)
        for (int y = static_cast<int>((baseline - 0.4 * field->font()->pointSize()) * scale);
             y < static_cast<int>(baseline * scale); ++y)
            inked += isInk(snapshot->pixel(x, y));
    EXPECT_GT(inked, 10) << "the letter's body is not drawn left of the caret";
}

} // namespace
} // namespace quorbel::ui
