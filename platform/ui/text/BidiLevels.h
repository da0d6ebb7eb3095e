#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/text/Character.h"

namespace quorbel::ui {

// The embedding levels the Unicode bidirectional algorithm (ICU's) gives one paragraph: even levels run left
// to right, odd ones right to left.
struct BidiLevels {
    std::uint8_t paragraphLevel = 0;  // from the first strong character: 1 when it is right to left
    std::vector<std::uint8_t> levels; // one per character
};

// Whether UTF-8 text holds a character of a right-to-left block (Hebrew, Arabic, Syriac, Thaana, N'Ko and the
// other right-to-left scripts, their presentation forms) or a right-to-left mark, embedding, override or
// isolate. A byte scan with no table look-up: text without one is laid out left to right as it is stored.
bool containsRightToLeft(std::string_view utf8);

// Levels of the characters of one paragraph, its base direction from its first strong character (left to
// right when it has none). All left to right if ICU cannot resolve them.
BidiLevels resolveBidiLevels(const std::vector<Character>& characters);

// The visual order, left to right, of items (glyph clusters, runs) of one line with these levels: the
// logical index of each.
std::vector<std::int32_t> visualOrder(const std::vector<std::uint8_t>& levels);

} // namespace quorbel::ui
