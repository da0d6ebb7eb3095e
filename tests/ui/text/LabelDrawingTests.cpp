// Labels drawn by the compositor with text from outside: the work a long text costs, where its marks may
// draw, and glyphs that fill the atlas.
#include "../GpuUiTestSupport.h"
#include "TextTestSupport.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/GlyphAtlas.h"
#include "platform/ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace quorbel::ui {
namespace {

using testing::savePNG;

using testing::repeated;

// `count` different ideographs from U+4E00 on.
std::string ideographs(int count) {
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + static_cast<char32_t>(count); ++c)
        text += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))};
    return text;
}

// Pixels darker than mid-grey (ink on white) inside a rectangle given in points.
int inkIn(const graphics::Image& image, double scale, const Rect& r) {
    int ink = 0;
    for (int y = std::max(0, static_cast<int>(r.minY() * scale));
         y < std::min(image.height(), static_cast<int>(r.maxY() * scale)); ++y)
        for (int x = std::max(0, static_cast<int>(r.minX() * scale));
             x < std::min(image.width(), static_cast<int>(r.maxX() * scale)); ++x)
            ink += image.pixel(x, y).r < 128 ? 1 : 0;
    return ink;
}

template <typename Work> std::uint64_t shapedBy(Work work) {
    const std::uint64_t before = FontFace::shapedBytes();
    work();
    return FontFace::shapedBytes() - before;
}

class LabelDrawingTest : public testing::GpuUiTest {
protected:
    void SetUp() override {
        GpuUiTest::SetUp();
        if (IsSkipped())
            return;
        openHeadlessWindow({375, 240}, 2);
        root_ = std::make_shared<View>(window_->bounds());
        root_->setBackgroundColor(Color::white());
        window_->addSubview(root_);
    }

    std::shared_ptr<Label> addLabel(const Rect& frame, const std::string& text, double points, int lines) {
        auto label = std::make_shared<Label>(frame);
        label->setFont(Font::systemFont(points));
        label->setNumberOfLines(lines);
        label->setText(text);
        root_->addSubview(label);
        return label;
    }

    std::shared_ptr<const graphics::Image> draw() {
        window_->setNeedsRedraw();
        return window_->snapshot();
    }

    std::shared_ptr<View> root_;
};

// The characters of `lines` lines of `width` points at `points` a line can show at most, in bytes: a quarter
// of an em is about the narrowest character, and a base may bring thirty marks (twice: room for shaping
// more than the line needs).
std::uint64_t boundFor(double width, double points, int lines) {
    return static_cast<std::uint64_t>(2 * lines * (width / (0.25 * points) + 31));
}

// A label with a line limit measures and draws a name of a million characters with about a line's worth of
// work, measuring included, and keeps its layout between frames until its text, font, width, alignment or
// line count changes.
TEST_F(LabelDrawingTest, ALabelWithALineLimitDoesBoundedWorkAndKeepsItsLayout) {
    if (IsSkipped())
        return;
    const std::string name = repeated("Dorothea Lange ", 70'000);
    std::shared_ptr<Label> label;
    std::shared_ptr<const graphics::Image> first;
    // Measured at most as wide as the window (the screen being narrower), drawn in its 180 points.
    const std::uint64_t bound = boundFor(375, 11, 1) + boundFor(180, 11, 1) + 2 * 3;
    EXPECT_LE(shapedBy([&] {
                  label = addLabel({8, 8, 180, 22}, name, 11, 1);
                  label->setTextAlignment(TextAlignment::center);
                  EXPECT_EQ(label->intrinsicContentSize().height, std::ceil(label->font()->lineHeight()));
                  EXPECT_LE(label->sizeThatFits({180, 0}).width, 180);
                  first = draw();
              }),
              bound);
    ASSERT_TRUE(first);
    EXPECT_GT(inkIn(*first, 2, label->frame()), 50);
    EXPECT_EQ(shapedBy([&] { draw(); }), 0u);
    EXPECT_EQ(shapedBy([&] { label->intrinsicContentSize(); }), 0u);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text", [&] { label->setText("E" + name); }},
        {"font", [&] { label->setFont(Font::boldSystemFont(11)); }},
        {"width",
         [&] {
             label->setFrame({8, 8, 150, 22});
         }},
        {"alignment", [&] { label->setTextAlignment(TextAlignment::left); }},
        {"line count", [&] { label->setNumberOfLines(2); }},
    };
    for (const Change& change : changes) {
        change.apply();
        const std::uint64_t shaped = shapedBy([&] { draw(); });
        EXPECT_GT(shaped, 0u) << change.name;
        EXPECT_LE(shaped, boundFor(180, 11, 2) + 3) << change.name;
    }

    // Three lines measure and draw three lines' worth.
    label->setFrame({8, 40, 180, 60});
    EXPECT_LE(shapedBy([&] {
                  label->setNumberOfLines(3);
                  label->preferredMaxLayoutWidth = 180;
                  EXPECT_EQ(label->intrinsicContentSize().height, std::ceil(3 * label->font()->lineHeight()));
                  label->sizeThatFits({180, 0});
                  draw();
              }),
              3 * boundFor(180, 11, 3) + 3 * 3);
}

// Names in a column of cells: "a" with 200 acutes stacks the thirty it keeps 110 points above its line, and
// the label's bounds clip them, so they do not draw over the cell above; the name after them still shows.
// (The first cell shows the line of mixed directions cut inside its Arabic name, the ellipsis left of the
// last Arabic letter, for a person to look at.)
TEST_F(LabelDrawingTest, MarksStayInsideTheirLabel) {
    if (IsSkipped())
        return;
    for (int cell = 0; cell < 3; ++cell) {
        auto background = std::make_shared<View>(Rect(0, 60.0 * cell, 240, 59));
        background->setBackgroundColor(Color::white(0.9));
        root_->addSubview(background);
    }
    const double cutWidth =
        TextLayout("Photo by مح\u2026", Font::systemFont(17), {}).lines().at(0).rect.size.width + 0.5;
    auto cut = addLabel({8, 19, cutWidth, 22}, "Photo by محمد وليد (2024) כהן דוד", 17, 1);
    auto above = addLabel({8, 79, 224, 22}, "Lange", 17, 1);
    auto marked = addLabel({8, 139, 224, 22}, "a" + repeated("\u0301", 200) + " Lange", 17, 1);
    auto image = draw();
    ASSERT_TRUE(image);
    savePNG(*image, "ui-text-names-in-cells.png");
    for (const auto& label : {cut, above, marked})
        EXPECT_GT(inkIn(*image, 2, label->frame()), 20);
    EXPECT_GT(inkIn(*image, 2, {30, 139, 100, 22}), 50); // " Lange" after the marks
    // Nothing dark outside the labels.
    EXPECT_EQ(inkIn(*image, 2, {0, 0, 375, 19}), 0);
    EXPECT_EQ(inkIn(*image, 2, {0, 41, 375, 38}), 0);
    EXPECT_EQ(inkIn(*image, 2, {0, 101, 375, 38}), 0);
    EXPECT_EQ(inkIn(*image, 2, {0, 161, 375, 79}), 0);
}

// 20,000 different ideographs at 24 points cannot all be in the atlas at twice the scale; a label of them
// draws every line that shows, as the lines it rasterises are those inside its bounds.
TEST_F(LabelDrawingTest, TwentyThousandIdeographsDrawEveryLineThatShows) {
    if (IsSkipped())
        return;
    GlyphAtlas::shared().clear();
    auto label = addLabel(window_->bounds(), ideographs(20'000), 24, 0);
    label->setTextAlignment(TextAlignment::left);
    auto image = draw();
    ASSERT_TRUE(image);
    savePNG(*image, "ui-text-20000-ideographs.png");
    const double lineHeight = label->font()->lineHeight();
    const double top =
        (window_->bounds().size.height -
         TextLayout(ideographs(20'000), label->font(), {375, TextAlignment::left, 0}).size().height) /
        2;
    // Every whole line inside the window has ink across its width.
    for (double y = top + std::ceil(-top / lineHeight) * lineHeight; y + lineHeight <= 240; y += lineHeight)
        for (double x = 0; x + 48 <= 360; x += 48)
            EXPECT_GT(inkIn(*image, 2, {x, y, 48, lineHeight}), 20) << "line at " << y << ", x " << x;
}

// A label whose lines run far past its bounds rasterises the glyphs of the lines that show, not of the whole
// text: 3,000 different ideographs, about 140 lines, in a label five lines high.
TEST_F(LabelDrawingTest, OnlyTheLinesInsideALabelAreRasterised) {
    if (IsSkipped())
        return;
    GlyphAtlas& atlas = GlyphAtlas::shared();
    atlas.clear();
    const std::uint64_t before = atlas.revision();
    auto label = addLabel({0, 0, 375, 100}, ideographs(3'000), 17, 0);
    label->setTextAlignment(TextAlignment::left);
    auto image = draw();
    ASSERT_TRUE(image);
    EXPECT_GT(inkIn(*image, 2, label->frame()), 500);
    // Each ideograph is about an em wide: at most a window's width of them on each line that meets the label.
    const double lines = std::ceil(100 / label->font()->lineHeight()) + 2;
    EXPECT_LE(atlas.revision() - before, static_cast<std::uint64_t>(lines * (375 / 17.0 + 2)));
}

// A frame whose new glyphs do not fit beside the earlier frames' (the atlas is full) clears the atlas and is
// drawn again, so it shows the same as from an empty atlas.
TEST_F(LabelDrawingTest, AFrameWhoseGlyphsDoNotFitBesideEarlierOnesIsDrawnWhole) {
    if (IsSkipped())
        return;
    GlyphAtlas& atlas = GlyphAtlas::shared();
    atlas.clear();
    addLabel({8, 8, 300, 30}, "Dorothea Lange", 17, 1);
    ASSERT_TRUE(draw());
    // Glyphs of other screens fill the atlas around the label's, down to those smaller than the label's.
    const auto face = Font::systemFont(17)->face();
    atlas.startFrame();
    std::uint32_t glyph = 1;
    for (double pixels : {160.0, 80.0, 40.0, 20.0, 10.0})
        while (glyph < 6000 && atlas.glyph(*face, glyph, pixels))
            ++glyph;
    ASSERT_TRUE(atlas.overflowed());
    atlas.finishFrame();
    addLabel({8, 48, 300, 30}, "\u65E5\u672C\u8A9E \u0416\u0436 \u00E6\u00F8", 17, 1);
    auto filled = draw();
    atlas.clear();
    auto empty = draw();
    ASSERT_TRUE(filled && empty);
    EXPECT_GT(inkIn(*empty, 2, {8, 48, 300, 30}), 50);
    const std::size_t differing = testing::differingPixels(*filled, *empty);
    EXPECT_EQ(differing, 0u);
    if (differing > 0) {
        savePNG(*filled, "ui-text-full-atlas.png");
        savePNG(*empty, "ui-text-empty-atlas.png");
    }
}

// Two windows share the glyph atlas, each compositor with its own copy on the GPU: glyphs another window
// added reach this one's copy too.
TEST_F(LabelDrawingTest, WindowsSharingTheAtlasDrawGlyphsTheOtherOneAdded) {
    if (IsSkipped())
        return;
    GlyphAtlas::shared().clear();
    auto label = addLabel({8, 8, 300, 30}, "Lange", 17, 1);
    ASSERT_TRUE(draw());
    WindowOptions options;
    options.headless = true;
    options.size = Size{375, 60};
    options.scale = 2;
    auto other = Window::make(options);
    auto otherLabel = std::make_shared<Label>(Rect(8, 8, 300, 30));
    otherLabel->setFont(Font::systemFont(17));
    otherLabel->setText("Dorothea");
    other->addSubview(otherLabel);
    ASSERT_TRUE(other->snapshot());
    label->setText("Dorothea");
    auto image = draw();
    ASSERT_TRUE(image);
    EXPECT_EQ(testing::differingPixels(*image, *draw()), 0u);
    GlyphAtlas::shared().clear();
    EXPECT_EQ(testing::differingPixels(*image, *draw()), 0u);
}

// A one-line label measures itself as wide as its window or the screen: after the window widens, it is
// measured again at the new width, not answered from before.
TEST_F(LabelDrawingTest, AOneLineLabelMeasuresAsWideAsItsWindowHasGrown) {
    if (IsSkipped())
        return;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "wide ";
    auto label = addLabel({0, 0, 100, 30}, text, 17, 1);
    EXPECT_LE(label->sizeThatFits({0, 0}).width, 376);
    window_->setFrame({0, 0, 800, 240});
    EXPECT_GT(label->sizeThatFits({0, 0}).width, 700);
}

} // namespace
} // namespace quorbel::ui
