/*
 * Checks that the three single-offset queries give the same answers as the full boundary list from
 * characterBoundaries, at every byte offset of each text. Each case stresses one way a cluster
 * spans several characters: combining marks, Hangul jamo, regional-indicator pairs, joined emoji,
 * prepended characters, CR LF, and malformed UTF-8.
 */
#include "platform/ui/text/CharacterBoundaries.h"

#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quorbel::ui {
namespace {

// The boundaries found from one offset alone are those ICU's break iterator finds walking the whole text, at
// every byte of text whose clusters join across several characters by each of the rules.
TEST(CharacterBoundaries, EdgesFoundFromOneOffsetAreThoseOfTheWholeText) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"marks", "ab\u0301\u0302c" + testing::repeated("\u0301", 40) + "d"},
        {"marks on a space", "a \u0301b"},
        {"Hebrew points", "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd"},
        {"Arabic vowels", "\u0643\u064e\u062a\u064e\u0628\u064e \u0645\u0650"},
        {"spacing marks", "\u0915\u093f\u0924\u093e\u092c"},
        {"Hangul jamo", "\u1100\u1161\u11a8\u1100\u1100\u1161 \uac00\u11a8"},
        {"flags", "a\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EEb"},
        {"emoji sequence", "x\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F3FD\u200Dy\u200D\U0001F600"},
        {"prepended", "\u0600\u0661\u0662 \U000110BDa"},
        {"line breaks", "a\r\nb\r\r\n\nc\u0301\n\u0301"},
        {"malformed bytes", "a\xcc\x81\xcc b \xff\u0301\x80"},
    };
    for (const Case& c : cases) {
        const std::vector<std::size_t> boundaries = characterBoundaries(c.text);
        // The loop runs to c.text.size() inclusive, so the offset at the end of the text is
        // checked too.
        for (std::size_t i = 0; i <= c.text.size(); ++i) {
            // binary_search only works if characterBoundaries returns its offsets in ascending
            // order.
            const bool expected = std::binary_search(boundaries.begin(), boundaries.end(), i);
            EXPECT_EQ(isCharacterBoundary(c.text, i), expected) << c.name << " at " << i;
            EXPECT_EQ(characterBoundaryAtOrBefore(c.text, i), boundaryAtOrBefore(boundaries, i))
                << c.name << " at " << i;
            // Dereferencing lower_bound is valid only if the list holds a boundary at or after
            // every offset up to the text's end, so the end offset must be in it.
            EXPECT_EQ(characterBoundaryAtOrAfter(c.text, i),
                      *std::lower_bound(boundaries.begin(), boundaries.end(), i))
                << c.name << " at " << i;
        }
    }
}

} // namespace
} // namespace quorbel::ui
