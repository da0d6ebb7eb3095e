#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorbel::ui {
namespace {

// Index of the character each byte of UTF-8 text belongs to.
std::vector<int> characterOfByte(const std::string& utf8) {
    std::vector<int> index;
    int character = -1;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) != 0x80)
            ++character;
        index.push_back(character);
    }
    return index;
}

// The characters of a one-line layout, left to right as drawn: one per glyph cluster.
std::vector<int> drawnCharacters(const std::string& text, const TextLine& line) {
    const std::vector<int> characterAt = characterOfByte(text);
    std::vector<int> drawn;
    for (const PositionedGlyph& g : line.glyphs)
        if (drawn.empty() || drawn.back() != characterAt.at(g.cluster))
            drawn.push_back(characterAt.at(g.cluster));
    return drawn;
}

std::uint32_t isolatedGlyph(const std::string& letter, const std::shared_ptr<const Font>& font) {
    return TextLayout(letter, font, {}).lines().at(0).glyphs.at(0).glyphIndex;
}

// Visual orders worked out by hand from the characters' bidi classes: Hebrew and Arabic letters are right to
// left, Latin letters left to right, European digits take a left-to-right level inside right-to-left text,
// and a space between runs of different directions takes the paragraph's.
TEST(BidiLayout, RightToLeftRunsAreDrawnInReverseAndLeftToRightRunsInOrder) {
    auto font = Font::systemFont(17);
    struct Case {
        const char* text;
        bool rightToLeft;
        std::vector<int> visual; // character indices, left to right
    };
    const Case cases[] = {
        {"עברית", true, {4, 3, 2, 1, 0}},
        {"abc עברית def", false, {0, 1, 2, 3, 8, 7, 6, 5, 4, 9, 10, 11, 12}},
        {"العربية", true, {6, 5, 4, 3, 2, 1, 0}},
        {"123 עברית", true, {8, 7, 6, 5, 4, 3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        TextLayout layout(c.text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u) << c.text;
        const TextLine& line = layout.lines()[0];
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.rightToLeft, c.rightToLeft) << c.text;
        EXPECT_EQ(drawnCharacters(c.text, line), c.visual) << c.text;
        for (std::size_t i = 1; i < line.glyphs.size(); ++i)
            EXPECT_GE(line.glyphs[i].position.x, line.glyphs[i - 1].position.x) << c.text << " glyph " << i;
    }
}

// In "العربية" only the first letter, alef, stands alone (it never joins the letter after it); the others
// take initial, medial or final forms, also after a Hebrew word in the same right-to-left run and after
// Latin text.
TEST(BidiLayout, ArabicLettersTakeTheirJoinedForms) {
    auto font = Font::systemFont(17);
    const std::string word = "العربية";
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < word.size(); i += 2)
        letters.push_back(word.substr(i, 2));
    for (const std::string prefix : {"", "abc ", "עברית "}) {
        const std::string text = prefix + word;
        TextLayout layout(text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u) << text;
        std::vector<std::uint32_t> joined(letters.size(), 0);
        for (const PositionedGlyph& g : layout.lines()[0].glyphs)
            if (g.cluster >= prefix.size())
                joined.at((g.cluster - prefix.size()) / 2) = g.glyphIndex;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            ASSERT_NE(joined[i], 0u) << text << " letter " << i;
            if (i == 0)
                EXPECT_EQ(joined[i], isolatedGlyph(letters[i], font)) << text;
            else
                EXPECT_NE(joined[i], isolatedGlyph(letters[i], font)) << text << " letter " << i;
        }
    }
}

// Right-to-left lines break on the text in reading order, so the first words fill the first line from the
// right; a truncated one ends, on its left, with the ellipsis.
TEST(BidiLayout, RightToLeftLinesBreakInReadingOrderAndEndWithTheEllipsisOnTheLeft) {
    auto font = Font::systemFont(17);
    const std::string text = "אחת שתיים שלוש";
    const double width = TextLayout("אחת שתיים", font, {}).lines().at(0).rect.size.width;
    TextLayout wrapped(text, font, {width, TextAlignment::natural, 0});
    ASSERT_EQ(wrapped.lines().size(), 2u);
    EXPECT_EQ(wrapped.lines()[0].text, "אחת שתיים");
    EXPECT_EQ(wrapped.lines()[1].text, "שלוש");
    EXPECT_EQ(wrapped.lines()[0].glyphs.back().cluster, 0u); // Alef, the first letter, on the right

    const std::uint32_t ellipsis = isolatedGlyph("\u2026", font);
    TextLayout truncated(text, font, {width, TextAlignment::natural, 1});
    ASSERT_EQ(truncated.lines().size(), 1u);
    const TextLine& line = truncated.lines()[0];
    EXPECT_EQ(line.glyphs.front().glyphIndex, ellipsis);
    EXPECT_EQ(line.glyphs.back().cluster, 0u);
    EXPECT_LE(line.rect.size.width, width + 1e-6);
}

} // namespace
} // namespace quorbel::ui
