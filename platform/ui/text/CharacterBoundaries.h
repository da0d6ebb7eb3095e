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

// Whether a character a person sees begins at byte `offset` of UTF-8 text (0 and its size are boundaries),
// by the same rules as characterBoundaries but read only from the characters around it: the work is a few
// characters, and more only for the run of flags or of an emoji sequence's marks right before it.
bool isCharacterBoundary(std::string_view utf8, std::size_t offset);
// The boundary at or before `offset`, and at or after it, found from `offset` alone: the work grows with the
// length of the cluster that holds it (a letter with ten thousand marks), not of the text.
std::size_t characterBoundaryAtOrBefore(std::string_view utf8, std::size_t offset);
std::size_t characterBoundaryAtOrAfter(std::string_view utf8, std::size_t offset);
// Whether a character never begins a cluster after another: a combining mark (or another extending
// character), a zero-width joiner or a spacing mark.
bool extendsGraphemeCluster(char32_t c);

} // namespace quorbel::ui
