#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/TextLayout.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quorbel::ui {
namespace {

const std::string pangram = "The quick brown fox jumps over the lazy dog";

double widthOf(const std::string& text, std::shared_ptr<const Font> font) {
    return TextLayout(text, std::move(font), {}).lines().at(0).rect.size.width;
}

std::string joined(const TextLayout& layout, const std::string& separator = "") {
    std::string all;
    for (const auto& line : layout.lines())
        all += (all.empty() ? "" : separator) + line.text;
    return all;
}

TEST(TextLayout, MeasuredSizeGrowsWithTextAndFontSize) {
    auto font = Font::systemFont(17);
    Size previous{};
    for (const char* text : {"a", "ab", "abc def", "abc def ghi jkl"}) {
        Size size = TextLayout::sizeThatFits(text, font, {0, 0});
        EXPECT_GT(size.width, previous.width) << text;
        EXPECT_EQ(size.height, std::ceil(font->lineHeight())) << text;
        EXPECT_EQ(size.width, std::ceil(size.width)) << text;
        previous = size;
    }
    double previousWidth = 0;
    for (double points : {9.0, 12.0, 17.0, 34.0}) {
        double width = widthOf("Hello", Font::systemFont(points));
        EXPECT_GT(width, previousWidth) << points;
        previousWidth = width;
    }
    EXPECT_GT(widthOf("Hello", Font::boldSystemFont(17)), widthOf("Hello", font));
    Size empty = TextLayout::sizeThatFits("", font, {100, 0});
    EXPECT_EQ(empty, Size(0, 0));
    TextLayout nothing("", font, {});
    EXPECT_TRUE(nothing.lines().empty());
    EXPECT_TRUE(nothing.glyphQuads(GlyphAtlas::shared(), 2).empty());
    EXPECT_EQ(nothing.renderCoverage(2).width, 0);
}

// The width of a prefix of the words is exactly enough for that prefix: greedy breaking must put precisely
// those words on the first line, keep every line within the width and lose no text.
TEST(TextLayout, WrapsAtSpacesWithinTheWidth) {
    auto font = Font::systemFont(15);
    struct Case {
        const char* firstLine;
        double extra;
    };
    const Case cases[] = {
        {"The", 0},
        {"The quick", 0},
        {"The quick brown", 0.5},
        {"The quick brown fox jumps over", 0},
        {"The quick brown fox jumps over the lazy dog", 0},
    };
    double widestWord = 0;
    for (const char* word : {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"})
        widestWord = std::max(widestWord, widthOf(word, font));
    std::size_t previousLines = 100;
    for (const Case& c : cases) {
        const double width = widthOf(c.firstLine, font) + c.extra;
        TextLayout layout(pangram, font, {width, TextAlignment::left, 0});
        ASSERT_FALSE(layout.lines().empty());
        EXPECT_EQ(layout.lines()[0].text, c.firstLine) << width;
        for (const auto& line : layout.lines())
            EXPECT_LE(line.rect.size.width, width + 1e-6) << line.text;
        if (width >= widestWord) { // otherwise words are also split between characters
            EXPECT_EQ(joined(layout, " "), pangram);
        }
        EXPECT_LE(layout.lines().size(), previousLines);
        previousLines = layout.lines().size();
        EXPECT_NEAR(layout.size().height, std::ceil(layout.lines().size() * font->lineHeight()), 1e-9);
        EXPECT_FALSE(layout.isTruncated());
    }
    EXPECT_EQ(previousLines, 1u);
}

TEST(TextLayout, NewlinesAndWordsWiderThanTheLine) {
    auto font = Font::systemFont(15);
    TextLayout paragraphs("one\ntwo\n\nthree", font, {});
    ASSERT_EQ(paragraphs.lines().size(), 4u);
    EXPECT_EQ(paragraphs.lines()[1].text, "two");
    EXPECT_EQ(paragraphs.lines()[2].text, "");
    EXPECT_NEAR(paragraphs.lines()[3].rect.origin.y, 3 * font->lineHeight(), 1e-9);

    const std::string word = "Unbreakablewordthatisverylong";
    TextLayout broken(word, font, {60, TextAlignment::left, 0});
    EXPECT_GT(broken.lines().size(), 2u);
    for (const auto& line : broken.lines()) {
        EXPECT_LE(line.rect.size.width, 60 + 1e-6);
        EXPECT_FALSE(line.text.empty());
    }
    EXPECT_EQ(joined(broken), word);
    // Narrower than a single character still makes progress, one character per line.
    TextLayout tiny("abc", font, {1, TextAlignment::left, 0});
    EXPECT_EQ(tiny.lines().size(), 3u);
}

// Natural alignment is leading: left for left-to-right text, right for a right-to-left paragraph.
TEST(TextLayout, AlignmentOffsetsLinesAndGlyphs) {
    auto font = Font::systemFont(17);
    const double container = 300;
    const std::string latin = "Centre me", hebrew = "מרכז אותי";
    struct Case {
        const std::string& text;
        TextAlignment alignment;
        double offset;
    };
    const double width = widthOf(latin, font), hebrewWidth = widthOf(hebrew, font);
    for (Case c : {Case{latin, TextAlignment::left, 0}, Case{latin, TextAlignment::natural, 0},
                   Case{latin, TextAlignment::center, (container - width) / 2},
                   Case{latin, TextAlignment::right, container - width},
                   Case{hebrew, TextAlignment::natural, container - hebrewWidth},
                   Case{hebrew, TextAlignment::left, 0}}) {
        TextLayout layout(c.text, font, {container, c.alignment, 0});
        ASSERT_EQ(layout.lines().size(), 1u);
        const TextLine& line = layout.lines()[0];
        EXPECT_NEAR(line.rect.origin.x, c.offset, 1e-9) << c.text;
        EXPECT_NEAR(line.glyphs.front().position.x, c.offset, 1e-9) << c.text;
        EXPECT_NEAR(layout.boundingRect().origin.x, c.offset, 1e-9) << c.text;
        EXPECT_NEAR(line.baseline, font->ascender(), 1e-9);
    }
    // Lines of different widths centre independently.
    TextLayout two("wide wide wide\nnarrow", font, {container, TextAlignment::center, 0});
    ASSERT_EQ(two.lines().size(), 2u);
    for (const auto& line : two.lines())
        EXPECT_NEAR(line.rect.origin.x + line.rect.size.width / 2, container / 2, 1e-9);
}

TEST(TextLayout, TruncatesTheLastVisibleLineWithAnEllipsis) {
    auto font = Font::systemFont(15);
    struct Case {
        int numberOfLines;
        double width;
        std::size_t expectedLines;
        bool truncated;
    };
    const Case cases[] = {
        {1, 120, 1, true}, {2, 120, 2, true}, {0, 120, 0, false}, {20, 120, 0, false}, {1, 5000, 1, false},
    };
    const std::size_t allLines = TextLayout(pangram, font, {120, TextAlignment::left, 0}).lines().size();
    ASSERT_GT(allLines, 2u);
    for (const Case& c : cases) {
        TextLayout layout(pangram, font, {c.width, TextAlignment::left, c.numberOfLines});
        EXPECT_EQ(layout.lines().size(), c.expectedLines ? c.expectedLines : allLines) << c.numberOfLines;
        EXPECT_EQ(layout.isTruncated(), c.truncated) << c.numberOfLines;
        const std::string& last = layout.lines().back().text;
        EXPECT_EQ(last.ends_with("\u2026"), c.truncated) << last;
        for (const auto& line : layout.lines())
            EXPECT_LE(line.rect.size.width, c.width + 1e-6) << line.text;
    }
    // Lines cut by newlines are truncated too, and a too-narrow line still shows the ellipsis.
    TextLayout newlines("first\nsecond\nthird", font, {0, TextAlignment::left, 2});
    ASSERT_EQ(newlines.lines().size(), 2u);
    EXPECT_EQ(newlines.lines()[1].text, "second\u2026");
    TextLayout narrow(pangram, font, {4, TextAlignment::left, 1});
    EXPECT_EQ(narrow.lines().at(0).text, "\u2026");
}

TEST(TextLayout, CyrillicAndAccentedLatinShapeWithRealGlyphs) {
    auto font = Font::systemFont(17);
    for (const char* text : {"Привет, мир", "Café déjà vu", "Ёжик в тумане", "Ærø señor naïve"}) {
        TextLayout layout(text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u) << text;
        EXPECT_EQ(layout.lines()[0].text, text);
        EXPECT_GT(layout.size().width, 0) << text;
        for (const auto& g : layout.lines()[0].glyphs)
            EXPECT_NE(g.glyphIndex, 0u) << text;
    }
    TextLayout wrapped("Привет, мир", font, {widthOf("Привет,", font), TextAlignment::left, 0});
    ASSERT_EQ(wrapped.lines().size(), 2u);
    EXPECT_EQ(wrapped.lines()[1].text, "мир");
}

// Glyphs the system font lacks come from one face that has them (a CJK font is installed by scripts/setup);
// a combining mark goes with its base when the base's face has it, else the font draws it; a character no
// font covers is the font's missing-glyph box. Per glyph: 'p' the font draws it, 'f' the fallback, 'm' the
// combining acute, '0' the font's missing glyph.
TEST(TextLayout, CharactersTheFontLacksAreDrawnByAFaceThatHasThem) {
    auto font = Font::systemFont(17);
    FontFace* primary = font->face().get();
    struct Case {
        const char* text;
        const char* faces;
    };
    const Case cases[] = {
        {"日本語", "fff"},
        {"Abc 日本語 def", "ppppfffpppp"},
        {"日\u0301", "fm"},
        {"x\U0001D2E0y", "p0p"}, // a Mayan numeral: no installed font
    };
    for (const Case& c : cases) {
        TextLayout layout(c.text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u) << c.text;
        const auto& glyphs = layout.lines()[0].glyphs;
        ASSERT_EQ(glyphs.size(), std::strlen(c.faces)) << c.text;
        FontFace* fallback = nullptr;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const PositionedGlyph& g = glyphs[i];
            EXPECT_EQ(g.glyphIndex == 0, c.faces[i] == '0') << c.text << " glyph " << i;
            switch (c.faces[i]) {
            case 'f':
                EXPECT_NE(g.face, primary) << c.text << " glyph " << i;
                EXPECT_TRUE(!fallback || g.face == fallback) << c.text << " glyph " << i;
                fallback = g.face;
                break;
            case 'm':
                ASSERT_TRUE(fallback) << c.text;
                EXPECT_EQ(g.face, fallback->hasGlyph(0x0301) ? fallback : primary) << c.text;
                break;
            default:
                EXPECT_EQ(g.face, primary) << c.text << " glyph " << i;
            }
        }
    }
}

// The measured width is where the drawn glyphs end: a label sized to fit is not cut, and a caret placed at
// the measured width follows the last character. Line height and baseline stay the font's own.
TEST(TextLayout, MeasuredWidthOfMixedScriptTextIsTheDrawnExtent) {
    auto font = Font::systemFont(20);
    const double scale = 2;
    for (const char* text : {"Abc 日本語", "日本語", "語 Abc"}) {
        TextLayout layout(text, font, {});
        const double width = layout.lines().at(0).rect.size.width;
        EXPECT_EQ(layout.size().width, std::ceil(width)) << text;
        double inkRight = 0;
        for (const GlyphQuad& q : layout.glyphQuads(GlyphAtlas::shared(), scale))
            inkRight = std::max(inkRight, q.screenRect.maxX());
        // Ideographs and "c" end within a tenth of an em of their advance.
        EXPECT_LE(inkRight, width + 1 / scale) << text;
        EXPECT_GE(inkRight, width - 0.1 * font->pointSize()) << text;
        // The line is the font's own, whichever faces draw it.
        EXPECT_EQ(layout.size().height, std::ceil(font->lineHeight())) << text;
        EXPECT_NEAR(layout.lines()[0].baseline, font->ascender(), 1e-9) << text;
        TextLayout fitted(text, font, {layout.size().width, TextAlignment::natural, 1});
        EXPECT_FALSE(fitted.isTruncated()) << text;
        EXPECT_EQ(fitted.lines().at(0).text, text);
    }
}

void savePng(const CoverageBitmap& bitmap, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, bitmap.width, bitmap.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y) {
        // Dark ink on white, as the text would look on a page.
        std::vector<png_byte> row(bitmap.width);
        for (int x = 0; x < bitmap.width; ++x)
            row[x] = static_cast<png_byte>(255 - bitmap.at(x, y));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Runs of columns (or rows) holding ink above a threshold.
std::vector<std::pair<int, int>> inkRuns(const CoverageBitmap& b, bool columns, int from, int to) {
    std::vector<std::pair<int, int>> runs;
    const int count = columns ? b.width : b.height;
    for (int i = 0; i < count; ++i) {
        bool ink = false;
        for (int j = from; j < to && !ink; ++j)
            ink = (columns ? b.at(i, j) : b.at(j, i)) > 128;
        if (ink && (runs.empty() || runs.back().second != i))
            runs.push_back({i, i + 1});
        else if (ink)
            runs.back().second = i + 1;
    }
    return runs;
}

TEST(TextLayout, RendersCoverageWithInkWhereTheLettersAre) {
    auto font = Font::systemFont(40);
    TextLayout layout("Hi", font, {});
    const double scale = 2;
    CoverageBitmap bitmap = layout.renderCoverage(scale);
    savePng(bitmap, std::filesystem::path(QUORBEL_TEST_OUTPUT) / "ui_text" / "Hi.png");
    ASSERT_EQ(bitmap.width, static_cast<int>(std::ceil(layout.size().width * scale)));
    ASSERT_EQ(bitmap.height, static_cast<int>(std::ceil(layout.size().height * scale)));

    const int baseline = static_cast<int>(std::round(layout.lines()[0].baseline * scale));
    const int capTop = baseline - static_cast<int>(font->capHeight() * scale);
    // Across the whole height: "H" and "i" are two separate groups of columns.
    auto letters = inkRuns(bitmap, true, 0, bitmap.height);
    ASSERT_EQ(letters.size(), 2u);
    auto [hLeft, hRight] = letters[0];
    auto [iLeft, iRight] = letters[1];
    EXPECT_GT(hRight - hLeft, iRight - iLeft);
    // Near the top of "H" only its two stems carry ink; half-way down the crossbar joins them.
    const int nearTop = capTop + 4;
    auto topRuns = inkRuns(bitmap, true, nearTop, nearTop + 1);
    ASSERT_GE(topRuns.size(), 2u);
    EXPECT_EQ(topRuns[0].first, hLeft);
    EXPECT_LT(topRuns[1].second, iLeft);
    int crossbarRows = 0, crossbarY = 0;
    for (int y = capTop; y < baseline; ++y)
        if (inkRuns(bitmap, true, y, y + 1)[0] == std::make_pair(hLeft, hRight)) {
            ++crossbarRows;
            crossbarY = y;
        }
    EXPECT_GE(crossbarRows, 3);
    const int capHeight = baseline - capTop;
    EXPECT_GT(crossbarY, capTop + capHeight / 3);
    EXPECT_LT(crossbarY, baseline - capHeight / 3);
    // The "i" is a dot above a stem: two runs of rows, the stem ending on the baseline.
    auto iRows = inkRuns(bitmap, false, iLeft, iRight);
    ASSERT_EQ(iRows.size(), 2u);
    EXPECT_NEAR(iRows[1].second, baseline, 2);
    // Nothing below the baseline or above the letters.
    for (int x = 0; x < bitmap.width; ++x) {
        EXPECT_LT(bitmap.at(x, baseline + 2), 64);
        EXPECT_EQ(bitmap.at(x, 0), 0);
    }
    // The quads the compositor draws cover the same places, in points.
    auto quads = layout.glyphQuads(GlyphAtlas::shared(), scale);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[0].screenRect.origin.x * scale, hLeft, 1);
    EXPECT_NEAR(quads[0].screenRect.maxY() * scale, baseline, 1);
    EXPECT_NEAR(quads[1].screenRect.maxX() * scale, iRight, 1);
    EXPECT_EQ(quads[0].atlasRect.width, static_cast<int>(std::round(quads[0].screenRect.size.width * scale)));
}

// Down its middle, "日" crosses three horizontal strokes where the missing-glyph box has two sides.
TEST(TextLayout, AnIdeographIsDrawnWithItsStrokesNotAsTheMissingGlyphBox) {
    auto font = Font::systemFont(40);
    const double scale = 2;
    struct Case {
        const char* text;
        const char* name;
        std::size_t strokes;
    };
    for (const Case& c : {Case{"日", "ideograph", 3}, Case{"\U0001D2E0", "missing-glyph", 2}}) {
        TextLayout layout(c.text, font, {});
        CoverageBitmap bitmap = layout.renderCoverage(scale);
        savePng(bitmap,
                std::filesystem::path(QUORBEL_TEST_OUTPUT) / "ui_text" / (std::string(c.name) + ".png"));
        auto columns = inkRuns(bitmap, true, 0, bitmap.height);
        ASSERT_EQ(columns.size(), 1u) << c.name;
        const int middle = (columns[0].first + columns[0].second) / 2;
        EXPECT_EQ(inkRuns(bitmap, false, middle, middle + 1).size(), c.strokes) << c.name;
    }
}

// Only the glyphs that meet the visible rect are rasterised, sideways as well as down: a field scrolled along
// a long line draws a field's width of it, wherever it is scrolled to.
TEST(TextLayout, OnlyTheGlyphsInTheVisibleRectAreRasterised) {
    std::string text;
    for (int i = 0; i < 2'000; ++i)
        text += "\u4e00\u4e8c\u4e09\u56db\u4e94"; // one two three four five
    const auto font = Font::systemFont(17);
    const TextLayout layout(text, font, {});
    const double middle = layout.lines().at(0).rect.midX();
    for (const double left : {0.0, middle}) {
        GlyphAtlas atlas;
        const auto quads = layout.glyphQuads(atlas, 2, Rect(left, 0, 180, 30));
        EXPECT_GE(quads.size(), 180 / 17u) << left;
        EXPECT_LE(quads.size(), 180 / 17u + 3) << left;
        for (const GlyphQuad& q : quads) {
            EXPECT_GT(q.screenRect.maxX(), left);
            EXPECT_LT(q.screenRect.minX(), left + 180);
        }
    }
}

} // namespace
} // namespace quorbel::ui
