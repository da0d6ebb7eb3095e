#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::ui {

// The characters of a text that are drawn, and where each came from in the text.
struct DisplayText {
    std::string text;
    // The source byte offset of each byte of `text`, and one more entry for its end; empty when `text` is the
    // source's read part unchanged.
    std::vector<std::uint32_t> source;
    std::size_t consumed = 0; // source bytes read
    bool complete = true;     // the whole source was read
    bool atLimit = false;     // reading stopped at maxCharacters

    // Where byte `offset` of `text` (its size: the end of what was read) lies in the source.
    std::size_t sourceOffset(std::size_t offset) const {
        if (source.empty())
            return offset < text.size() ? offset : consumed;
        return source[offset < text.size() ? offset : text.size()];
    }
};

// The most combining characters drawn in a row after one base, as the stream-safe text format allows.
inline constexpr int maxCombiningRun = 30;

// Reads at most maxCharacters characters of UTF-8 text (and the rest of a run of marks being left out) and
// keeps those that are drawn:
// - control characters (C0 and C1, DEL) and noncharacters (U+FDD0 to U+FDEF, U+FFFE and U+FFFF in every
//   plane) are left out, but for the newline, which breaks lines, and the tab, which is drawn as a space;
// - after maxCombiningRun characters that extend the cluster before them (non-starters and other combining
//   marks, joiners, the character a zero-width joiner joins), further ones are left out until the next
//   starter: a cluster shapes in time that grows with the square of its marks, and past thirty they only
//   stack out of the line.
// With a limit, reading also stops at a run of more than eight times maxCombiningRun such characters: a
// reader that must show only so much does not go through 100,000 marks to find what follows them.
// Malformed UTF-8 is kept as it is, for the shaper to draw as U+FFFD.
DisplayText displayText(std::string_view utf8,
                        std::size_t maxCharacters = std::numeric_limits<std::size_t>::max());

} // namespace quorbel::ui
