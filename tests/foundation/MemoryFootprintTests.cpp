/*
 * Checks the resident-set parser against hand-written status texts, then that the running process
 * reports a real footprint and that the main bundle answers its version keys. The parser is tested
 * apart from the live read, so its rules can be checked without depending on the process itself.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MemoryFootprint.h"

#include <gtest/gtest.h>
#include <vector>

namespace quorbel::foundation {
namespace {

TEST(MemoryFootprint, ReadsTheResidentSetLineInBytes) {
    struct Case {
        const char* status;
        std::optional<std::uint64_t> bytes;
    };
    // Only a VmRSS line whose value is in kB yields bytes: 820224 kB becomes 820224 × 1024. A
    // missing line, another unit or an empty value gives nullopt.
    const std::vector<Case> cases = {
        {"Name:\tquorbel\nVmPeak:\t  900 kB\nVmRSS:\t  820224 kB\nRssAnon:\t 1 kB\n", 820224ull * 1024},
        {"VmRSS:\t0 kB", 0},
        {"Name:\tquorbel\nVmHWM:\t 12 kB\n", std::nullopt}, // no VmRSS line
        {"VmRSS:\t12 MB\n", std::nullopt},                  // another unit
        {"VmRSS:\t\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(parseResidentSetBytes(c.status), c.bytes);
    }
}

TEST(MemoryFootprint, TheRunningProcessHasAFootprint) {
    const auto footprint = physicalMemoryFootprint();
    ASSERT_TRUE(footprint);
    // The bound 1024 × 1024 is one MiB, so the process must report more than that.
    EXPECT_GT(*footprint, 1024u * 1024u);
}

TEST(Bundle, AnswersItsVersionAndBuildNumberByTheirInfoKeys) {
    const auto& bundle = Bundle::main();
    EXPECT_FALSE(bundle.shortVersion().empty());
    EXPECT_FALSE(bundle.buildVersion().empty());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), bundle.buildVersion());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), bundle.shortVersion());
    // A key with no entry answers nullopt, not an empty string.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleName"), std::nullopt);
}

} // namespace
} // namespace quorbel::foundation
