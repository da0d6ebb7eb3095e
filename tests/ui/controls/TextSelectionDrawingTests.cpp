#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "../GpuUiTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {
namespace {

// The default tint at a quarter over white, give or take the blending: light blue, neither ink nor paper.
bool isHighlight(graphics::Rgba8 p) {
    return p.b > 235 && p.r > 150 && p.r < 225 && p.g > 190 && p.g < 240;
}

class TextSelectionDrawingTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        auto root = addWhiteRoot();
        field_ = std::make_shared<TextField>(frame_);
        root->addSubview(field_);
        window_->layoutIfNeeded();
    }
    void TearDown() override {
        TextInput::shared().setFirstResponder(nullptr);
        GpuUiTest::TearDown();
    }
    // Highlighted pixels in the field's rows between columns [left, right).
    int highlighted(const graphics::Image& image, double left, double right) const {
        int count = 0;
        for (int y = static_cast<int>(frame_.minY()) + 2; y < static_cast<int>(frame_.maxY()) - 2; ++y)
            for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x)
                count += isHighlight(image.pixel(x, y)) ? 1 : 0;
        return count;
    }
    const Rect frame_{10, 10, 180, 34};
    std::shared_ptr<TextField> field_;
};

// Selected text has a tinted highlight behind it, over the characters it covers as drawn: selecting "c",
// the space and alef in "abc אבג def" highlights "c " and, apart from it, alef at the Hebrew word's right
// end, not bet and gimel between them.
TEST_F(TextSelectionDrawingTest, TheSelectionIsHighlightedOverTheCharactersItCoversAsDrawn) {
    const std::string text = "abc \u05d0\u05d1\u05d2 def";
    field_->setText(text);
    ASSERT_TRUE(field_->becomeFirstResponder());
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_HOME;
    ASSERT_TRUE(TextInput::shared().handleSDLEvent(key));
    key.key.keysym.sym = SDLK_RIGHT;
    ASSERT_TRUE(TextInput::shared().handleSDLEvent(key));
    ASSERT_TRUE(TextInput::shared().handleSDLEvent(key));
    key.key.keysym.mod = KMOD_LSHIFT;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(TextInput::shared().handleSDLEvent(key));
    ASSERT_EQ(field_->selectedRange().location, 2u);
    ASSERT_EQ(field_->selectedRange().length, 4u);

    auto snapshot = window_->snapshot();
    ASSERT_TRUE(snapshot);
    testing::savePNG(*snapshot, "text_field_selection_mixed.png");
    // Each character's columns as drawn, from the glyphs in visual order (one glyph a character here).
    const TextLayout layout(text, field_->font(), {});
    const auto& glyphs = layout.lines().at(0).glyphs;
    ASSERT_EQ(glyphs.size(), 11u);
    auto columns = [&](std::size_t cluster) {
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i].cluster == cluster) {
                const double right =
                    i + 1 < glyphs.size() ? glyphs[i + 1].position.x : layout.lines()[0].rect.maxX();
                return std::pair{frame_.minX() + 7 + glyphs[i].position.x + 1, frame_.minX() + 7 + right - 1};
            }
        ADD_FAILURE() << "no glyph for " << cluster;
        return std::pair{0.0, 0.0};
    };
    for (std::size_t selected : {2u, 3u, 4u}) {
        const auto [left, right] = columns(selected);
        EXPECT_GT(highlighted(*snapshot, left, right), 20) << "character at " << selected;
    }
    for (std::size_t unselected : {0u, 6u, 8u, 11u}) {
        const auto [left, right] = columns(unselected);
        EXPECT_EQ(highlighted(*snapshot, left, right), 0) << "character at " << unselected;
    }
}

} // namespace
} // namespace quorbel::ui
