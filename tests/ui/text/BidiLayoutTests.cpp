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

// A character beyond the Basic Multilingual Plane takes two UTF-16 units where bidi levels are resolved, one
// character everywhere else: the levels of the characters after it must stay their own. A face change after
// digits inside right-to-left text (the digits by the system font, the ideograph by a fallback) keeps the
// left-to-right run "1日" in its order.
TEST(BidiLayout, CharactersBeyondThePlaneAndFaceChangesKeepTheVisualOrder) {
    auto font = Font::systemFont(17);
    struct Case {
        const char* text;
        bool rightToLeft;
        std::vector<int> visual; // character indices, left to right
        bool faceChange = false; // each character drawn by a face that has it
    };
    const Case cases[] = {
        {"𝐀 abc עברית def", false, {0, 1, 2, 3, 4, 5, 10, 9, 8, 7, 6, 11, 12, 13, 14}},
        {"😀😀 עב cd", true, {6, 7, 5, 4, 3, 2, 1, 0}}, // emoji are neutral: the Hebrew sets the direction
        {"עב 𝐀x", true, {3, 4, 2, 1, 0}},
        {"עברית 1日", true, {6, 7, 5, 4, 3, 2, 1, 0}, true},
        {"עברית 12日本", true, {6, 7, 8, 9, 5, 4, 3, 2, 1, 0}, true},
    };
    for (const Case& c : cases) {
        TextLayout layout(c.text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u) << c.text;
        const TextLine& line = layout.lines()[0];
        EXPECT_EQ(line.rightToLeft, c.rightToLeft) << c.text;
        EXPECT_EQ(drawnCharacters(c.text, line), c.visual) << c.text;
        for (std::size_t i = 1; i < line.glyphs.size(); ++i)
            EXPECT_GE(line.glyphs[i].position.x, line.glyphs[i - 1].position.x) << c.text << " glyph " << i;
        for (const PositionedGlyph& g : line.glyphs)
            EXPECT_TRUE(!c.faceChange || g.glyphIndex != 0) << c.text;
    }
}

// A letter of a right-to-left script opens a right-to-left paragraph, which draws the Latin text after it on
// its left: one letter at each end of each right-to-left block (and of their presentation forms), whether the
// system font draws it or not.
TEST(BidiLayout, EveryRightToLeftScriptStartsARightToLeftParagraph) {
    auto font = Font::systemFont(17);
    const char32_t letters[] = {
        0x05D0,  0x05EA,  0x05EF,           // Hebrew: alef, tav, yod triangle
        0x0620,  0x064A,  0x06FF,           // Arabic
        0x0710,  0x072F,  0x074D,  0x074F,  // Syriac
        0x0750,  0x077F,                    // Arabic Supplement
        0x0780,  0x07A5,  0x07B1,           // Thaana
        0x07CA,  0x07EA,                    // N'Ko
        0x0800,  0x0815,                    // Samaritan
        0x0840,  0x0858,                    // Mandaic
        0x0860,  0x086A,                    // Syriac Supplement
        0x08A0,  0x08C7,                    // Arabic Extended-A
        0xFB1D,  0xFB4F,                    // Hebrew presentation forms
        0xFB50,  0xFDFB,                    // Arabic presentation forms A
        0xFE70,  0xFEFC,                    // Arabic presentation forms B
        0x10800, 0x10FF6,                   // Cypriot to Elymaic
        0x1E800, 0x1E943, 0x1EE00, 0x1EEBB, // Mende Kikakui, Adlam, Arabic mathematical symbols
    };
    for (char32_t letter : letters) {
        std::string utf8;
        if (letter < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (letter >> 6)), static_cast<char>(0x80 | (letter & 0x3F))};
        } else if (letter < 0x10000) {
            utf8 = {static_cast<char>(0xE0 | (letter >> 12)),
                    static_cast<char>(0x80 | ((letter >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (letter & 0x3F))};
        } else {
            utf8 = {
                static_cast<char>(0xF0 | (letter >> 18)), static_cast<char>(0x80 | ((letter >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((letter >> 6) & 0x3F)), static_cast<char>(0x80 | (letter & 0x3F))};
        }
        const std::string text = utf8 + " ab";
        TextLayout layout(text, font, {});
        ASSERT_EQ(layout.lines().size(), 1u);
        const TextLine& line = layout.lines()[0];
        EXPECT_TRUE(line.rightToLeft) << "U+" << std::hex << static_cast<std::uint32_t>(letter);
        EXPECT_EQ(drawnCharacters(text, line), (std::vector<int>{2, 3, 1, 0}))
            << "U+" << std::hex << static_cast<std::uint32_t>(letter);
    }
}

// A line cut inside text of the other direction ends with the ellipsis beside the last character shown, on
// the side the cut text would have gone on: left of it in a right-to-left word, right of it in a
// left-to-right one, whatever the paragraph's direction.
TEST(BidiLayout, TheEllipsisStandsWhereMixedDirectionTextWasCut) {
    auto font = Font::systemFont(17);
    const std::uint32_t ellipsis = isolatedGlyph("\u2026", font);
    struct Case {
        std::string text;
        std::size_t shown; // bytes kept before the cut
        bool cutRightToLeft;
    };
    const Case cases[] = {
        {"Photo by محمد وليد (2024) כהן דוד", std::string("Photo by مح").size(), true},
        {"Photo by כהן דוד (2024)", std::string("Photo by כה").size(), true},
        {"צילום: Dorothea Lange", std::string("צילום: Doro").size(), false},
        {"צילום: דורותיאה לאנג", std::string("צילום: דורו").size(), true},
        {"Photo by Dorothea Lange", std::string("Photo by Doro").size(), false},
    };
    for (const Case& c : cases) {
        const double ellipsisWidth = TextLayout("\u2026", font, {}).lines().at(0).rect.size.width;
        const double width = TextLayout(c.text.substr(0, c.shown), font, {}).lines().at(0).rect.size.width +
                             ellipsisWidth + 0.5;
        TextLayout layout(c.text, font, {width, TextAlignment::natural, 1});
        ASSERT_EQ(layout.lines().size(), 1u) << c.text;
        const TextLine& line = layout.lines()[0];
        ASSERT_TRUE(layout.isTruncated()) << c.text;
        EXPECT_EQ(line.text, c.text.substr(0, c.shown) + "\u2026");
        std::size_t mark = line.glyphs.size(), last = line.glyphs.size();
        std::uint32_t lastCluster = 0;
        for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
            const PositionedGlyph& g = line.glyphs[i];
            if (g.glyphIndex == ellipsis && g.cluster == c.shown)
                mark = i;
            else if (g.cluster >= lastCluster)
                lastCluster = g.cluster, last = i;
        }
        ASSERT_LT(mark, line.glyphs.size()) << c.text;
        ASSERT_LT(last, line.glyphs.size()) << c.text;
        EXPECT_EQ(mark + (c.cutRightToLeft ? 1 : 0), last + (c.cutRightToLeft ? 0 : 1)) << c.text;
    }
}

} // namespace
} // namespace quorbel::ui
