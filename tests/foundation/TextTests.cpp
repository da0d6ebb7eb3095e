#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"

#include <gtest/gtest.h>

using namespace quorbel::foundation;

namespace {

TEST(LocalizationTest, KeysAreTheirOwnEnglishTextUnlessTheTableSaysOtherwise) {
    EXPECT_EQ(localized("Project options", "browser pop-up title"), "Project options");
    addLocalizedStrings({{"story.short", "Story"}});
    EXPECT_EQ(localized("story.short"), "Story");
    addLocalizedStrings({{"story.short", "Story (9:16)"}});
    EXPECT_EQ(localized("story.short", "a comment never changes the text"), "Story (9:16)");
}

TEST(ConsoleTest, PrintWritesExactlyOneLine) {
    ::testing::internal::CaptureStdout();
    console::print("write successful");
    console::print("");
    console::print("OPEN URL");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "write successful\n\nOPEN URL\n");
}

} // namespace
