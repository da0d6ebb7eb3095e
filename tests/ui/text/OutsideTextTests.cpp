// Text that comes from outside (a server's names, a link) in layouts: what is drawn of it, and what laying it
// out costs when a line limit says how much can show.
#include "TextTestSupport.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorbel::ui {
namespace {

using testing::repeated;

const std::string acute = "\u0301"; // combining, canonical combining class 230

std::vector<std::uint32_t> clustersOf(const TextLine& line) {
    std::vector<std::uint32_t> clusters;
    for (const PositionedGlyph& g : line.glyphs)
        clusters.push_back(g.cluster);
    return clusters;
}

// Control characters and noncharacters have no glyph: drawn, they would be the missing-glyph box. Between
// "a" and "b" they leave the two letters alone, whose clusters still point into the text as given.
TEST(OutsideText, ControlCharactersAndNoncharactersAreNotDrawn) {
    auto font = Font::systemFont(17);
    const std::string invisible[] = {
        std::string(1, '\0'),
        "\x01",
        "\x1B",
        "\r",
        "\x7F", // C0 and DEL
        "\u0080",
        "\u0085",
        "\u009F", // C1
        "\uFDD0",
        "\uFDEF",
        "\uFFFE",
        "\uFFFF",
        "\U0001FFFE",
        "\U0010FFFF", // noncharacters
    };
    for (const std::string& c : invisible) {
        const std::string text = "a" + c + "b";
        TextLayout layout(text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u) << "U+" << std::hex << static_cast<int>(c[0]);
        const TextLine& line = layout.lines()[0];
        ASSERT_EQ(line.glyphs.size(), 2u) << "byte " << std::hex << static_cast<int>(c[0]);
        for (const PositionedGlyph& g : line.glyphs)
            EXPECT_NE(g.glyphIndex, 0u) << "byte " << std::hex << static_cast<int>(c[0]);
        EXPECT_EQ(clustersOf(line),
                  (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(1 + c.size())}));
        EXPECT_EQ(line.text, text);
    }
    // A tab is drawn as a space, and a newline still ends the line.
    TextLayout tab("a\tb", font, {});
    TextLayout space("a b", font, {});
    ASSERT_EQ(tab.lines().at(0).glyphs.size(), 3u);
    EXPECT_EQ(tab.lines()[0].glyphs[1].glyphIndex, space.lines().at(0).glyphs.at(1).glyphIndex);
    EXPECT_EQ(tab.size(), space.size());
    EXPECT_EQ(TextLayout(std::string("a\0\nb", 4), font, {}).lines().size(), 2u);
}

// A run of combining marks after one base keeps its first thirty, as the stream-safe text format limits
// non-starters in a row; the rest are dropped (no combining grapheme joiner is added), and the next base
// starts a new run. Glyph clusters stay offsets in the text as given.
TEST(OutsideText, ARunOfMarksKeepsItsFirstThirty) {
    auto font = Font::systemFont(17);
    // Neither "x" nor "q" composes with the acute, which would leave one glyph fewer.
    const std::string text = "x" + repeated(acute, 200) + "q" + repeated(acute, 5);
    TextLayout layout(text, font, {});
    ASSERT_EQ(layout.lines().size(), 1u);
    const TextLine& line = layout.lines()[0];
    EXPECT_EQ(line.glyphs.size(), 1u + 30 + 1 + 5);
    EXPECT_EQ(line.text, text);
    std::size_t bAt = 0; // where "q" is drawn
    while (bAt < line.glyphs.size() && line.glyphs[bAt].cluster != 1 + 200 * acute.size())
        ++bAt;
    EXPECT_EQ(bAt, 31u); // "q" follows the thirty marks kept
    // Marks of other combining classes and enclosing marks count alike.
    const std::string mixed = "x" + repeated("\u0316\u0301\u20DD", 40);
    EXPECT_EQ(TextLayout(mixed, font, {}).lines().at(0).glyphs.size(), 31u);
}

// Bytes the shaper was given while `work` ran.
template <typename Work> std::uint64_t shapedBy(Work work) {
    const std::uint64_t before = FontFace::shapedBytes();
    work();
    return FontFace::shapedBytes() - before;
}

// A layout told its width and line count shapes about a width's worth of characters a line (a quarter of an
// em is about the narrowest character), whatever the length of the text, and ends with "…" when the text
// goes on; lines without a width are cut at a screen's width at the most.
TEST(OutsideText, ALineLimitBoundsTheWorkToWhatTheLinesShow) {
    auto font = Font::systemFont(17);
    const std::string words = repeated("Dorothea Lange ", 70'000);
    const std::string letters = std::string(1'000'000, 'x');
    const std::string marks = "D" + repeated(acute, 100'000);
    const std::string newlines = std::string(1'000'000, '\n');
    const std::string controls = std::string(1'000'000, '\x01') + "tail";
    const std::string ideographs = repeated("\u65E5\u672C", 200'000);
    struct Case {
        const char* name;
        const std::string& text;
        double width; // 0: none
        int lines;
    };
    const Case cases[] = {
        {"words, one line", words, 180, 1},     {"words, three lines", words, 180, 3},
        {"one long word", letters, 180, 2},     {"marks", marks, 180, 1},
        {"newlines", newlines, 180, 3},         {"controls", controls, 180, 1},
        {"ideographs", ideographs, 180, 2},     {"no width, one line", words, 0, 1},
        {"no width, two lines", letters, 0, 2},
    };
    for (const Case& c : cases) {
        const double lineWidth = c.width > 0 ? c.width : 16384;
        const double charactersPerLine = lineWidth / (0.25 * font->pointSize()) + 31;
        const auto bound = static_cast<std::uint64_t>(2 * c.lines * charactersPerLine * 3);
        std::optional<TextLayout> layout;
        const std::uint64_t shaped = shapedBy([&] {
            layout.emplace(c.text, font, TextLayout::Options{c.width, TextAlignment::natural, c.lines});
        });
        EXPECT_LE(shaped, bound) << c.name;
        EXPECT_LE(layout->lines().size(), static_cast<std::size_t>(c.lines)) << c.name;
        EXPECT_TRUE(layout->isTruncated()) << c.name;
        ASSERT_FALSE(layout->lines().empty()) << c.name;
        EXPECT_TRUE(layout->lines().back().text.ends_with("\u2026")) << c.name;
        for (const TextLine& line : layout->lines())
            EXPECT_LE(line.rect.size.width, lineWidth + 1e-6) << c.name;
    }
    // What the lines show is what they would show of the whole text.
    const std::string start = words.substr(0, 200);
    for (int lines : {1, 3}) {
        TextLayout bounded(words, font, {180, TextAlignment::natural, lines});
        TextLayout reference(start, font, {180, TextAlignment::natural, lines});
        ASSERT_EQ(bounded.lines().size(), reference.lines().size());
        for (std::size_t i = 0; i < bounded.lines().size(); ++i)
            EXPECT_EQ(bounded.lines()[i].text, reference.lines()[i].text) << lines;
    }
}

// 20,000 different ideographs at 24 points are more than the largest atlas holds at twice the scale. The
// glyphs a layout has been given stay while it is drawn, so what fits is drawn from the start: the first
// line as it looks alone.
TEST(OutsideText, TextWhoseGlyphsDoNotAllFitDrawsWhatFitsFromTheStart) {
    auto font = Font::systemFont(24);
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 20'000; ++c)
        text += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))};
    TextLayout all(text, font, {400, TextAlignment::left, 0});
    ASSERT_GT(all.lines().size(), 1000u);
    TextLayout first(all.lines()[0].text, font, {400, TextAlignment::left, 0});
    ASSERT_EQ(first.lines().size(), 1u);
    const CoverageBitmap whole = all.renderCoverage(2), alone = first.renderCoverage(2);
    ASSERT_EQ(whole.width, alone.width);
    int ink = 0, differing = 0;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            ink += alone.at(x, y) > 128;
            differing += whole.at(x, y) != alone.at(x, y);
        }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace quorbel::ui
