#include "platform/ui/text/TextReach.h"

#include "platform/ui/text/Character.h"
#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/FontFace.h"

#include <algorithm>
#include <cmath>

namespace quorbel::ui {

namespace {

// Characters counted past the extent.
constexpr std::size_t reachMargin = 8;

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Adds one character's advance to `filled`, a newline of wrapping text filling the rest of its line.
void add(double& filled, char32_t c, const FontFace& face, double size, const TextReach& reach) {
    if (c == '\n') {
        if (reach.lineWidth > 0)
            filled = (std::floor(filled / reach.lineWidth) + 1) * reach.lineWidth;
        return;
    }
    filled += face.nominalAdvancePerPoint(c).value_or(1) * size;
}

} // namespace

std::size_t characterStartAtOrBefore(std::string_view utf8, std::size_t offset) {
    offset = std::min(offset, utf8.size());
    // At most three continuation bytes follow a lead byte; longer runs are malformed, one byte a character.
    for (int k = 0; k < 3 && offset > 0 && offset < utf8.size() && isContinuation(utf8[offset]); ++k)
        --offset;
    return offset;
}

std::size_t reachBackward(std::string_view utf8, std::size_t offset, const FontFace& face, double size,
                          const TextReach& reach) {
    offset = characterBoundaryAtOrBefore(utf8, offset);
    double filled = 0;
    std::size_t counted = 0, past = 0;
    while (offset > 0 && counted < reach.maxCharacters && past <= reachMargin) {
        const std::size_t start = characterStartAtOrBefore(utf8, offset - 1);
        std::size_t length = 1;
        const char32_t c = decodeCharacter(utf8, start, length);
        offset = start;
        // A mark is walked over with its letter, however many there are: the reach never ends inside one.
        if (extendsGraphemeCluster(c))
            continue;
        if (filled > reach.extent)
            ++past;
        add(filled, c, face, size, reach);
        ++counted;
    }
    return characterBoundaryAtOrBefore(utf8, offset);
}

std::size_t reachForward(std::string_view utf8, std::size_t offset, const FontFace& face, double size,
                         const TextReach& reach) {
    offset = characterBoundaryAtOrBefore(utf8, offset);
    double filled = 0;
    std::size_t counted = 0, past = 0;
    while (offset < utf8.size() && counted < reach.maxCharacters && past <= reachMargin) {
        std::size_t length = 1;
        const char32_t c = decodeCharacter(utf8, offset, length);
        offset += length;
        if (extendsGraphemeCluster(c))
            continue;
        if (filled > reach.extent)
            ++past;
        add(filled, c, face, size, reach);
        ++counted;
    }
    return characterBoundaryAtOrAfter(utf8, offset);
}

} // namespace quorbel::ui
