#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quorbel::foundation {

// The text for `key` in the app's string table. The key is the English text, so an unknown key returns
// itself; the table holds only entries whose English text differs from the key. `comment` is for
// translators and does not change the result.
std::string localized(std::string_view key, std::string_view comment = {});

// Adds or replaces entries of the string table (each feature registers its own at start-up). Thread-safe.
void addLocalizedStrings(const std::map<std::string, std::string>& entries);

} // namespace quorbel::foundation
