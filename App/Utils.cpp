#include "App/Utils.h"

#include <array>
#include <fstream>
#include <sstream>

namespace {

std::optional<std::string> readProcStatus() {
    std::ifstream in("/proc/self/status");
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "<field>:   1234 kB" → bytes.
std::optional<std::uint64_t> kilobytesField(const std::string& status, const std::string& field) {
    auto at = status.find("\n" + field + ":");
    if (at == std::string::npos) {
        if (status.rfind(field + ":", 0) != 0)
            return std::nullopt;
        at = 0;
    } else {
        at += 1;
    }
    std::istringstream line(status.substr(at + field.size() + 1));
    std::uint64_t kilobytes = 0;
    std::string unit;
    if (!(line >> kilobytes >> unit) || unit != "kB")
        return std::nullopt;
    return kilobytes * 1024;
}

} // namespace

std::optional<std::uint64_t> Utils::usedMemory() {
    return usedMemory(readProcStatus);
}

std::optional<std::uint64_t> Utils::usedMemory(const StatusReader& readStatus) {
    auto status = readStatus ? readStatus() : std::nullopt;
    if (!status)
        return std::nullopt;
    std::uint64_t total = 0;
    for (const char* field : std::array{"RssAnon", "RssShmem", "VmSwap"}) {
        auto bytes = kilobytesField(*status, field);
        if (!bytes)
            return std::nullopt;
        total += *bytes;
    }
    return total;
}
