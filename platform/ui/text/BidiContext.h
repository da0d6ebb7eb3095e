#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorbel::ui {

// What text cut out of a paragraph at `offset` needs in front of it to be laid out in the order it has in
// the whole paragraph, which starts at `paragraphStart` of `text`: zero-width characters that restore the
// bidi context there (empty when none is needed), by the Unicode bidirectional algorithm:
// - a left-to-right or right-to-left mark for the paragraph's direction, from its first strong character
//   outside isolates before `offset` (none when there is none: the cut text then decides, as it would);
// - the embeddings, overrides and isolates still open at `offset`, in the order they were opened (a first
//   strong isolate as the isolate of the direction its contents already give it);
// - a mark for the last strong direction before `offset` at its level (Arabic letters' own, for the digits
//   after them), or where there is none the direction its level run starts with, for the weak and neutral
//   characters the cut text starts with.
// Only the controls are read from the paragraph's start (a byte search), and characters back from `offset`
// to the last strong one; the paragraph's direction is read up to its first strong character.
std::string bidiContextBefore(std::string_view text, std::size_t paragraphStart, std::size_t offset);

} // namespace quorbel::ui
