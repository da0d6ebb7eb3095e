/*
 * Checks how request previews are cut. textPreview keeps at most a number of lines and a number of
 * bytes, adds an ellipsis when it cuts, and never cuts inside a character a person sees.
 * requestPreview joins the subject and message with ": " and applies the same cut to the whole. A
 * guarded memory mapping shows that only the start of a long message is read.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/services/helpdesk/RequestPreview.h"

using namespace quorbel::services::helpdesk;

namespace {

// The limits act as {lines, bytes}. In the case "ab\ncdefgh\nij\nkl" with {3, 8}, "ab\n" takes 3
// bytes and "cdefg" takes 5, so the cut falls after g and the ellipsis follows.
TEST(RequestPreviewTest, CutsAfterAFewLinesOrBytesBetweenTheCharactersAPersonSees) {
    // Each flag takes 8 bytes, so a 12-byte limit holds the first flag and half of the second, and
    // only the first is kept.
    const std::string flags = "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA";    // FR DE: 16 bytes, two flags
    // After the 1-byte x, the 18-byte emoji cannot fit in 12 bytes, so the preview stops after x.
    const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467"; // one emoji, 18 bytes
    const struct {
        const char* what;
        std::string text;
        PreviewLimits limits;
        std::string preview;
    } cases[] = {
        {"short text whole", "Support: It crashed", {3, 64}, "Support: It crashed"},
        {"three lines of four", "a\nb\nc\nd", {3, 64}, "a\nb\nc…"},
        {"a closing line break hides nothing", "a\nb\nc\n", {3, 64}, "a\nb\nc"},
        {"CR LF ends a line whole", "a\r\nb\r\nc\r\nd", {3, 64}, "a\r\nb\r\nc…"},
        {"many empty lines", std::string(100000, '\n'), {3, 64}, "\n\n…"},
        {"bytes of a long line", "abcdefghij", {3, 4}, "abcd…"},
        {"never inside a UTF-8 sequence", "\u00e9\u00e9\u00e9", {3, 3}, "\u00e9…"},
        {"never between a letter and its mark", "e\u0301e\u0301", {3, 4}, "e\u0301…"},
        {"a letter whose mark is cut off goes whole", "ae\u0301", {3, 2}, "a…"},
        {"never inside a flag", flags, {3, 12}, "\U0001F1EB\U0001F1F7…"},
        {"never inside an emoji sequence", "x" + family + "y", {3, 12}, "x…"},
        {"bytes count across the lines", "ab\ncdefgh\nij\nkl", {3, 8}, "ab\ncdefg…"},
    };
    // The case's `what` text is printed when a comparison fails.
    for (const auto& c : cases)
        EXPECT_EQ(textPreview(c.text, c.limits), c.preview) << c.what;
}

TEST(RequestPreviewTest, ARequestIsSubjectColonMessageCutAsAWhole) {
    // The subject is part of the first line: "Support: one" counts as line one of three.
    EXPECT_EQ(requestPreview("Support", "The export stops at 80%"), "Support: The export stops at 80%");
    EXPECT_EQ(requestPreview("Support", "one\ntwo\nthree\nfour"), "Support: one\ntwo\nthree…");
    std::string million;
    // Repeats text that mixes ASCII with non-ASCII letters until it passes a million bytes, so the
    // cut can land inside a multi-byte letter.
    while (million.size() < 1'000'000)
        million += "Layers vanish after undo \u05e9\u05dc\u05d5\u05dd ";
    const std::string preview = requestPreview("Support", million, {3, 2048});
    // Apart from the ellipsis, the preview must fit in 2048 bytes, yet keep more than 2000 of
    // them.
    EXPECT_LE(preview.size(), 2048u + std::strlen("…"));
    EXPECT_GT(preview.size(), 2000u) << "a long line is cut near its limit, not far before it";
    // rfind with a start position of 0 checks only whether the preview begins with this prefix.
    EXPECT_EQ(preview.rfind("Support: Layers vanish after undo ", 0), 0u);
    EXPECT_EQ(preview.substr(preview.size() - std::strlen("…")), "…");
    // A subject past the limit leaves no room for the message.
    EXPECT_EQ(requestPreview(std::string(5000, 's'), "hidden", {3, 10}), "ssssssssss…");
}

// The message lies at the start of a million bytes of which only the first pages can be read: a preview
// that read further would stop the test.
TEST(RequestPreviewTest, OnlyTheStartOfAMessageIsRead) {
    // The mapping is a million bytes rounded down to whole pages, plus one page. With 4096-byte
    // pages, size is 1003520 and readable is 8192.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = 1'000'000 / page * page + page;
    const std::size_t readable = (8192 + page - 1) / page * page;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<char*>(memory);
    std::memset(bytes, 'w', readable);
    // Every page after the readable ones is made inaccessible, so any read past them faults and
    // ends the process.
    ASSERT_EQ(mprotect(bytes + readable, size - readable, PROT_NONE), 0);
    const std::string preview = requestPreview("Support", std::string_view(bytes, size));
    // With the default limits, the preview holds 2048 bytes before the ellipsis. "Support: " takes
    // 9 of them, which leaves 2039 'w' bytes.
    EXPECT_EQ(preview, "Support: " + std::string(2048 - 9, 'w') + "…");
    munmap(memory, size);
}

} // namespace
