#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "platform/ui/text/WordBoundaries.h"

namespace quorbel::ui {
namespace {

// Each row: a text, an offset in it, and where a word move forward and back and a double click there land.
// Words are letters (an apostrophe inside one), digits with their decimal point, Hebrew; spaces and
// punctuation lie between.
TEST(WordBoundariesTest, MovesGoToWordEndsForwardAndWordStartsBack) {
    struct Case {
        std::string text;
        std::size_t offset;
        std::size_t next, previous;
        WordSpan word;
    };
    const std::string spaced = "hello, world  again"; // words [0,5) [7,12) [14,19)
    const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"; // [0,8) [9,17)
    const std::vector<Case> cases = {
        {spaced, 0, 5, 0, {0, 5}},
        {spaced, 3, 5, 0, {0, 5}},
        {spaced, 5, 12, 0, {0, 5}}, // right after a word, before its comma
        {spaced, 6, 12, 0, {6, 7}},
        {spaced, 12, 19, 7, {7, 12}},
        {spaced, 13, 19, 7, {12, 14}}, // between two spaces: the spaces
        {spaced, 14, 19, 7, {14, 19}},
        {spaced, 19, 19, 14, {14, 19}},
        {spaced, 99, 19, 14, {14, 19}}, // past the end: at the end
        {"it's 3.14 ok", 0, 4, 0, {0, 4}},
        {"it's 3.14 ok", 4, 9, 0, {0, 4}},
        {"it's 3.14 ok", 10, 12, 5, {10, 12}},
        {hebrew, 0, 8, 0, {0, 8}},
        {hebrew, 9, 17, 0, {9, 17}},
        {hebrew, 17, 17, 9, {9, 17}},
        {"", 0, 0, 0, {0, 0}},
        {"  ", 1, 2, 0, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.offset));
        EXPECT_EQ(nextWordEnd(c.text, c.offset), c.next);
        EXPECT_EQ(previousWordStart(c.text, c.offset), c.previous);
        EXPECT_EQ(wordAt(c.text, c.offset), c.word);
    }
}

// Only a stretch around the offset is segmented; a word or a gap longer than that stretch is still found
// whole, not cut where the stretch ends. In a million characters of text a move lands where it would in a
// short one.
TEST(WordBoundariesTest, WordsAndGapsLongerThanTheSegmentedStretchAreFoundWhole) {
    const std::string longWord = "a " + testing::repeated("x", 3000) + " b"; // the long word is [2, 3002)
    EXPECT_EQ(nextWordEnd(longWord, 2), 3002u);
    EXPECT_EQ(nextWordEnd(longWord, 1500), 3002u);
    EXPECT_EQ(previousWordStart(longWord, 3002), 2u);
    EXPECT_EQ(previousWordStart(longWord, 2900), 2u);
    EXPECT_EQ(wordAt(longWord, 1500), (WordSpan{2, 3002}));

    const std::string longGap = "a" + testing::repeated(" ", 3000) + "b"; // b is [3001, 3002)
    EXPECT_EQ(nextWordEnd(longGap, 1), 3002u);
    EXPECT_EQ(previousWordStart(longGap, 3001), 0u);
    EXPECT_EQ(wordAt(longGap, 1500), (WordSpan{1, 3001}));

    const std::string million = testing::repeated("word ", 200000); // word k is [5k, 5k + 4)
    EXPECT_EQ(nextWordEnd(million, 500002), 500004u);
    EXPECT_EQ(nextWordEnd(million, 500004), 500009u);
    EXPECT_EQ(previousWordStart(million, 500002), 500000u);
    EXPECT_EQ(previousWordStart(million, 500000), 499995u);
    EXPECT_EQ(wordAt(million, 999997), (WordSpan{999995, 999999}));
}

} // namespace
} // namespace quorbel::ui
