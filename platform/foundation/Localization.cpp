#include "platform/foundation/Localization.h"

#include <mutex>

namespace quorbel::foundation {

namespace {

struct StringTable {
    std::mutex mutex;
    // English texts whose key is not the text itself. Most keys are their own English text.
    std::map<std::string, std::string, std::less<>> entries;
};

StringTable& table() {
    static auto* strings = new StringTable();
    return *strings;
}

} // namespace

std::string localized(std::string_view key, std::string_view /*comment*/) {
    auto& strings = table();
    std::lock_guard lock(strings.mutex);
    auto found = strings.entries.find(key);
    return found == strings.entries.end() ? std::string(key) : found->second;
}

void addLocalizedStrings(const std::map<std::string, std::string>& entries) {
    auto& strings = table();
    std::lock_guard lock(strings.mutex);
    for (const auto& [key, text] : entries) {
        strings.entries.insert_or_assign(key, text);
    }
}

} // namespace quorbel::foundation
