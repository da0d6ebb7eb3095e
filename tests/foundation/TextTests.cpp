/*
 * Checks three text helpers through their public calls: localized lookups with and without table
 * entries, console::print output captured from stdout, and how utf8SequenceAt splits byte strings
 * into well-formed and ill-formed sequences. The UTF-8 cases go through sequencesOf, which walks a
 * whole string and records what each call reports.
 */
#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace quorbel::foundation;

namespace {

// With no table entry the key comes back unchanged. A later addLocalizedStrings for the same key
// replaces the earlier text, and the second argument never changes the result.
TEST(LocalizationTest, KeysAreTheirOwnEnglishTextUnlessTheTableSaysOtherwise) {
    EXPECT_EQ(localized("Project options", "browser pop-up title"), "Project options");
    addLocalizedStrings({{"story.short", "Story"}});
    EXPECT_EQ(localized("story.short"), "Story");
    addLocalizedStrings({{"story.short", "Story (9:16)"}});
    EXPECT_EQ(localized("story.short", "a comment never changes the text"), "Story (9:16)");
}

// Each print adds one newline, so the empty string yields a blank line between the other two.
TEST(ConsoleTest, PrintWritesExactlyOneLine) {
    ::testing::internal::CaptureStdout();
    console::print("write successful");
    console::print("");
    console::print("OPEN URL");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "write successful\n\nOPEN URL\n");
}

} // namespace

namespace {

// The sequences of a byte string, as (length, well-formed) pairs; the cases follow the Unicode standard's
// example of maximal subparts and its table of well-formed byte sequences.
std::vector<std::pair<std::size_t, bool>> sequencesOf(std::string_view text) {
    // The loop advances by each sequence's length, so it ends only if utf8SequenceAt reports at
    // least one byte at every position.
    std::vector<std::pair<std::size_t, bool>> out;
    for (std::size_t i = 0; i < text.size();) {
        const quorbel::foundation::UTF8Sequence s = quorbel::foundation::utf8SequenceAt(text, i);
        out.emplace_back(s.length, s.wellFormed);
        i += s.length;
    }
    return out;
}

// In the expected lists a byte that cannot begin or continue a sequence is its own ill-formed
// entry of length 1. A prefix that could still begin a valid sequence but is cut off counts as one
// ill-formed entry of its full length.
TEST(UTF8Test, IllFormedBytesAreReadAsTheirMaximalSubparts) {
    using Sequences = std::vector<std::pair<std::size_t, bool>>;
    const std::vector<std::pair<std::string, Sequences>> cases = {
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {{1, true},
          {3, false},
          {2, false},
          {1, false},
          {1, true},
          {1, false},
          {1, true},
          {1, false},
          {1, false},
          {1, true}}},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {{2, true}, {3, true}, {4, true}}},
        {"\xC0\xAF", {{1, false}, {1, false}}},                                 // overlong lead
        {"\xE0\x80\xAF", {{1, false}, {1, false}, {1, false}}},                 // overlong three-byte form
        {"\xED\xA0\x80", {{1, false}, {1, false}, {1, false}}},                 // an encoded surrogate
        {"\xF4\x90\x80\x80", {{1, false}, {1, false}, {1, false}, {1, false}}}, // past U+10FFFF
        {"\xF0\x9F\x98", {{3, false}}},                                         // cut short at the end
        {"\xF5\x80\x80\x80", {{1, false}, {1, false}, {1, false}, {1, false}}}, // would be past U+10FFFF
        {"\xF8\x88\x80\x80\x80",
         {{1, false}, {1, false}, {1, false}, {1, false}, {1, false}}}, // five-byte form
        {"\xFE\xFF\x61", {{1, false}, {1, false}, {1, true}}},          // never in UTF-8
    };
    // PrintToString shows the failing case's bytes, so a failure names its input and not only its
    // position.
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(sequencesOf(bytes), expected) << testing::PrintToString(bytes);
}

} // namespace
