#pragma once

#include <cstddef>
#include <string_view>

namespace quorbel::ui {

// Bytes [begin, end) of UTF-8 text.
struct WordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const WordSpan&) const = default;
};

// Word moves by ICU's word segmentation (letters, digits and ideographs make words; spaces and punctuation
// lie between them). Each answer segments only a stretch of a few hundred bytes around `offset`, widened
// until the answer lies inside it, so a move costs the same in a short text and a long one. Offsets past the
// text are taken as its end.

// The end of the word at or after `offset` (the text's end when no word follows).
std::size_t nextWordEnd(std::string_view utf8, std::size_t offset);
// The start of the word before or around `offset` (0 when no word precedes it).
std::size_t previousWordStart(std::string_view utf8, std::size_t offset);
// The word `offset` falls in, or ends at; else the spaces or punctuation between words it falls in.
WordSpan wordAt(std::string_view utf8, std::size_t offset);

} // namespace quorbel::ui
