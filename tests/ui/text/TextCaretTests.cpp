#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextCaret.h"
#include "platform/ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorbel::ui {
namespace {

enum class Edge { left, right, middle };

// The left or right edge, or the middle, of the glyph drawing the character at byte `character` of a
// one-line layout: from its pen to the next glyph's pen on the line (or the line's end).
double glyphEdge(const TextLayout& layout, std::size_t character, Edge edge) {
    const TextLine& line = layout.lines().at(0);
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        if (line.glyphs[i].cluster != character)
            continue;
        const double left = line.glyphs[i].position.x;
        const double right = i + 1 < line.glyphs.size() ? line.glyphs[i + 1].position.x : line.rect.maxX();
        return edge == Edge::left ? left : edge == Edge::right ? right : (left + right) / 2;
    }
    ADD_FAILURE() << "no glyph draws byte " << character;
    return -1;
}

std::size_t glyphsDrawing(const TextLayout& layout, std::size_t character) {
    std::size_t count = 0;
    for (const PositionedGlyph& g : layout.lines().at(0).glyphs)
        count += g.cluster == character;
    return count;
}

// The caret stands where the next character typed appears: at the trailing edge of the character before it
// in that character's own direction (its right edge left to right, its left edge right to left), or at the
// leading edge of the character after it at a line's start. Between the letters of a ligature it stands at
// the share of the ligature's advance of the letters before it.
TEST(TextCaretTest, TheCaretStandsWhereTheNextCharacterTypedAppears) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t offset;
        std::size_t character; // byte of the character whose glyph the caret stands at
        Edge edge;
    };
    const std::vector<Row> rows = {
        {"latin inside", "hello", 2, 1, Edge::right},
        {"latin start", "hello", 0, 0, Edge::left},
        {"latin end", "hello", 5, 4, Edge::right},
        // x with a tilde the face draws as a glyph of its own after the x: a cluster drawn in two pieces,
        // whose leading edge is that of its first piece drawn (the x), not of the tilde.
        {"before a letter with a mark drawn apart", "ax\u0303b", 1, 1, Edge::left},
        // Bengali ka with the vowel sign o, which is drawn in two pieces, one before the ka and one after it:
        // the caret before the cluster stands at the first piece drawn, left of the ka.
        {"before a consonant with a split vowel sign", "a\u0995\u09cbb", 1, 1, Edge::left},
        // shin lamed vav final-mem: right to left, two bytes each.
        {"hebrew inside", "\u05e9\u05dc\u05d5\u05dd", 2, 0, Edge::left},
        {"hebrew start", "\u05e9\u05dc\u05d5\u05dd", 0, 0, Edge::right},
        {"hebrew end", "\u05e9\u05dc\u05d5\u05dd", 8, 6, Edge::left},
        // Arabic "cat" and digits typed after it: the digits grow rightwards at the left of the line.
        {"digits typed after arabic", "\u0642\u0637\u0629 123", 10, 9, Edge::right},
        {"first digit after arabic", "\u0642\u0637\u0629 1", 8, 7, Edge::right},
        // Hebrew "cat dog" with Latin letters and digits typed after it.
        {"latin and digits after hebrew", "\u05d7\u05ea\u05d5\u05dc \u05db\u05dc\u05d1Zyz123", 21, 20,
         Edge::right},
        {"one latin letter after hebrew", "\u05d7\u05ea\u05d5\u05dc \u05db\u05dc\u05d1Zyz123", 16, 15,
         Edge::right},
        // A left-to-right paragraph ending in Hebrew: the next Hebrew letter appears left of the last one.
        {"hebrew typed after latin", "abc \u05d0\u05d1\u05d2", 10, 8, Edge::left},
        {"latin before hebrew", "abc \u05d0\u05d1\u05d2", 3, 2, Edge::right},
    };
    const auto font = Font::systemFont(17);
    for (const Row& row : rows) {
        const TextLayout layout(row.text, font, {});
        const TextCaret caret(layout, row.text, 5);
        const TextCaret::Place place = caret.place(row.offset);
        EXPECT_EQ(place.line, 0u) << row.name;
        EXPECT_NEAR(place.x, glyphEdge(layout, row.character, row.edge), 0.01) << row.name;
    }
}

// A ligature drawn as one glyph shares its advance evenly among its letters: the caret between them stands
// inside it, and after it at its trailing edge.
TEST(TextCaretTest, TheCaretStandsInsideALigature) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t ligature; // byte of its first letter
        std::size_t between, after;
        Edge afterEdge;
    };
    const std::vector<Row> rows = {
        {"fi", "fish", 0, 1, 2, Edge::right},
        // seen, lam-alef, meem: lam and alef drawn as one glyph, right to left.
        {"lam-alef", "\u0633\u0644\u0627\u0645", 2, 4, 6, Edge::left},
    };
    const auto font = Font::systemFont(17);
    for (const Row& row : rows) {
        const TextLayout layout(row.text, font, {});
        ASSERT_EQ(glyphsDrawing(layout, row.ligature), 1u) << row.name;
        ASSERT_EQ(glyphsDrawing(layout, row.between), 0u) << row.name << ": not a ligature in this face";
        const TextCaret caret(layout, row.text, 5);
        EXPECT_NEAR(caret.place(row.between).x, glyphEdge(layout, row.ligature, Edge::middle), 0.01)
            << row.name;
        EXPECT_NEAR(caret.place(row.after).x, glyphEdge(layout, row.ligature, row.afterEdge), 0.01)
            << row.name;
        // A click on either half of the ligature finds the place between its letters or an edge.
        EXPECT_EQ(caret.offsetAt(0, glyphEdge(layout, row.ligature, Edge::middle) + 0.5), row.between)
            << row.name;
    }
}

// Vowel points and short-vowel marks are drawn over and under their letters, adding no width: the caret and
// the selection in pointed Hebrew and vowelled Arabic stand where they stand in the same letters without the
// marks, at the letters' edges, never between a letter and its mark; a click anywhere on the line lands on a
// letter's edge.
TEST(TextCaretTest, MarksOnRightToLeftLettersLeaveTheCaretAtTheLettersEdges) {
    struct Row {
        const char* name;
        std::string marked, bare;
    };
    const std::vector<Row> rows = {
        // shin with shin dot and qamats, lamed, vav with holam, final mem; kaf with dagesh and qamats, tav
        // with
        // patah, bet.
        {"pointed Hebrew", "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd \u05db\u05bc\u05b8\u05ea\u05b7\u05d1",
         "\u05e9\u05dc\u05d5\u05dd \u05db\u05ea\u05d1"},
        // kaf, teh, beh with fatha; meem with kasra, noon with damma.
        {"vowelled Arabic", "\u0643\u064e\u062a\u064e\u0628\u064e \u0645\u0650\u0646\u064f",
         "\u0643\u062a\u0628 \u0645\u0646"},
        {"pointed Hebrew in Latin", "abc \u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd def",
         "abc \u05e9\u05dc\u05d5\u05dd def"},
        {"vowelled Arabic in Latin", "abc \u0643\u064e\u062a\u064f\u0628\u0650 def",
         "abc \u0643\u062a\u0628 def"},
    };
    const auto font = Font::systemFont(17);
    for (const Row& row : rows) {
        const TextLayout marked(row.marked, font, {}), bare(row.bare, font, {});
        const TextCaret caret(marked, row.marked, 5), bareCaret(bare, row.bare, 5);
        const std::vector<std::size_t> places = characterBoundaries(row.marked),
                                       barePlaces = characterBoundaries(row.bare);
        ASSERT_EQ(places.size(), barePlaces.size()) << row.name;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_NEAR(caret.place(places[i]).x, bareCaret.place(barePlaces[i]).x, 0.5)
                << row.name << ", place " << i;
            for (std::size_t j = i + 1; j < places.size(); ++j) {
                const std::vector<Rect> rects = caret.rangeRects(places[i], places[j]),
                                        bareRects = bareCaret.rangeRects(barePlaces[i], barePlaces[j]);
                ASSERT_EQ(rects.size(), bareRects.size()) << row.name << ", places " << i << " to " << j;
                for (std::size_t r = 0; r < rects.size(); ++r) {
                    EXPECT_NEAR(rects[r].minX(), bareRects[r].minX(), 0.5)
                        << row.name << ", " << i << " to " << j;
                    EXPECT_NEAR(rects[r].maxX(), bareRects[r].maxX(), 0.5)
                        << row.name << ", " << i << " to " << j;
                }
            }
        }
        for (double x = -2; x < marked.lines().at(0).rect.maxX() + 2; x += 0.25) {
            const std::size_t hit = caret.offsetAt(0, x);
            EXPECT_TRUE(std::binary_search(places.begin(), places.end(), hit)) << row.name << " at x " << x;
        }
    }
}

} // namespace
} // namespace quorbel::ui
