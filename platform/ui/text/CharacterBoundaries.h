#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorbel::ui {

// Byte offsets where the characters a person sees begin in UTF-8 text (extended grapheme clusters: a base
// with its combining marks, a flag, an emoji sequence), with 0 and the text's size. A boundary never falls
// inside a UTF-8 sequence; an invalid byte is a character of its own.
std::vector<std::size_t> characterBoundaries(std::string_view utf8);

// The boundary before and after `offset` in sorted `boundaries` (the offset itself when it is the first or
// the last).
std::size_t previousBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset);
std::size_t nextBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset);
// The boundary at or before `offset`.
std::size_t boundaryAtOrBefore(const std::vector<std::size_t>& boundaries, std::size_t offset);

} // namespace quorbel::ui
