/*
 * Reads the resident set size from /proc/self/status. physicalMemoryFootprint copies the whole
 * file into a string and hands it to parseResidentSetBytes, which finds the first VmRSS line and
 * turns its kibibyte count into bytes.
 */
#include "platform/foundation/MemoryFootprint.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace quorbel::foundation {

std::optional<std::uint64_t> parseResidentSetBytes(std::string_view procStatus) {
    constexpr std::string_view key = "VmRSS:";
    std::size_t at = 0;
    while (at < procStatus.size()) {
        // A last line with no newline ends at the text's end; at then becomes size + 1, which ends
        // the loop.
        const std::size_t end = std::min(procStatus.find('\n', at), procStatus.size());
        std::string_view line = procStatus.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(key))
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        std::uint64_t kibibytes = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kibibytes);
        // The digits must be followed by exactly " kB" and nothing more. For example, "VmRSS:\t
        // 123456 kB" gives 123456 × 1024 = 126418944 bytes.
        if (error != std::errc() || std::string_view(rest, line.data() + line.size()) != " kB")
            return std::nullopt;
        return kibibytes * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> physicalMemoryFootprint() {
    std::ifstream in("/proc/self/status");
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parseResidentSetBytes(text.str());
}

} // namespace quorbel::foundation
