#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorbel::ui {

// One character of UTF-8 text and where its bytes start.
struct Character {
    char32_t codepoint = 0;
    std::size_t offset = 0;
};

// The characters of UTF-8 text as HarfBuzz decodes it for shaping: an invalid sequence is one U+FFFD.
std::vector<Character> decodeCharacters(const std::string& utf8);

} // namespace quorbel::ui
