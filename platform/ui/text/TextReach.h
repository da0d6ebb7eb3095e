#pragma once

#include <cstddef>
#include <string_view>

namespace quorbel::ui {

class FontFace;

// How far text reaches from a byte offset to fill `extent` points, judged by each character's own advance
// before shaping (an em for one the face lacks), so that an editor lays out only about what it can show.
// With `lineWidth` > 0 the text wraps: a newline ends a line, its rest counted as filled. A few characters
// more are counted past the extent (for the ones shaping narrows), and at most `maxCharacters` in all.
// Characters are counted as a person sees them: a letter with its marks is one, and the reach starts and
// ends at such characters' edges (see characterBoundaryAtOrBefore), so it walks every mark of a letter it
// takes in, and no more.
struct TextReach {
    double extent = 0;
    double lineWidth = 0;
    std::size_t maxCharacters = 0;
};

// The start of the first character within reach before `offset`, and the end of the last one after it
// (`offset` itself is taken to the start of the character a person sees that holds it).
std::size_t reachBackward(std::string_view utf8, std::size_t offset, const FontFace& face, double size,
                          const TextReach& reach);
std::size_t reachForward(std::string_view utf8, std::size_t offset, const FontFace& face, double size,
                         const TextReach& reach);

// The start of the character at or before `offset`.
std::size_t characterStartAtOrBefore(std::string_view utf8, std::size_t offset);

} // namespace quorbel::ui
