#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::ui {

// One character of UTF-8 text and where its bytes start.
struct Character {
    char32_t codepoint = 0;
    std::size_t offset = 0;
};

// The characters of UTF-8 text as HarfBuzz decodes it for shaping: an invalid sequence is one U+FFFD.
std::vector<Character> decodeCharacters(const std::string& utf8);

// The character whose bytes start at `offset` (< size) and their count: a malformed or truncated sequence,
// an encoded surrogate or overlong form is U+FFFD one byte long.
char32_t decodeCharacter(std::string_view utf8, std::size_t offset, std::size_t& length);

} // namespace quorbel::ui
