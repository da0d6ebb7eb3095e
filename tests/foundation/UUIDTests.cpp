/*
 * Tests UUID generation, parsing, equality, ordering and hashing, mostly through round trips
 * between uuidString and fromString.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>
#include <regex>
#include <unordered_set>

using namespace quorbel::foundation;

namespace {

TEST(UUIDTest, NewIdentifiersAreRandomVersion4InUpperCaseHyphenatedForm) {
    // The third group must start with the version digit 4 and the fourth group with 8, 9, A or B.
    // Only upper-case hex passes.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 1000; ++i) {
        UUID uuid;
        ASSERT_TRUE(std::regex_match(uuid.uuidString(), form)) << uuid.uuidString();
        seen.insert(uuid);
    }
    // A thousand fresh values must all be distinct, which the hash set's size counts.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UUIDTest, ParsingAcceptsEitherCaseAndRejectsEverythingElse) {
    // Lower-case input parses, and uuidString prints it back in upper case.
    auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), parsed);
    EXPECT_EQ(UUID::fromString("00000000-0000-0000-0000-000000000000"), UUID::nil());

    UUID original;
    EXPECT_EQ(UUID::fromString(original.uuidString()), original);

    // Each entry must make fromString return an empty result: wrong length, a hyphen out of place,
    // a non-hex digit, braces or spaces.
    const char* invalid[] = {
        "",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",   // short
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", // long
        "E621E1F8C36C-495A-93FC-0C247A3E6E5F0",  // missing hyphen
        "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",  // hyphen misplaced
        "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",  // not hex
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}",
        "E621E1F8 C36C 495A 93FC 0C247A3E6E5F",
    };
    for (const char* text : invalid) {
        EXPECT_FALSE(UUID::fromString(text)) << text;
    }
}

TEST(UUIDTest, ComparisonAndHashGoByValue) {
    UUID a;
    UUID copy = *UUID::fromString(a.uuidString());
    UUID b;
    EXPECT_EQ(a, copy);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<UUID>{}(a), std::hash<UUID>{}(copy));
    // Since a and b differ, exactly one of a<b and b<a must hold.
    EXPECT_TRUE((a < b) != (b < a));
}

} // namespace
