/*
 * Finds extended grapheme cluster boundaries in UTF-8 text, by byte offset. characterBoundaries
 * lists them all: ASCII text is handled directly, other text goes through ICU's character break
 * iterator over a UTF-8 UText, and every sequence start is used when ICU fails.
 * isCharacterBoundary instead decides one offset by applying the UAX #29 pair rules itself,
 * walking back over characters as decodeCharacter reads them for the emoji and flag rules. The
 * at-or-before and at-or-after searches build on it, and the last three functions search an
 * ascending boundary list such as characterBoundaries returns.
 */
#include "platform/ui/text/CharacterBoundaries.h"

#include "platform/ui/text/Character.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace quorbel::ui {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Boundaries at every UTF-8 sequence start, when ICU cannot segment the text.
std::vector<std::size_t> sequenceBoundaries(std::string_view utf8) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            out.push_back(i);
    // Text that starts with a continuation byte has no start at 0, so 0 is added; the end is
    // appended either way, so C3 A9 gives {0, 2}.
    if (out.empty() || out.front() != 0)
        out.insert(out.begin(), 0);
    out.push_back(utf8.size());
    return out;
}

// Boundaries of ASCII text, most text typed: every byte is a character, but for a CR LF pair; nullopt for
// other text.
std::optional<std::vector<std::size_t>> asciiBoundaries(std::string_view utf8) {
    std::vector<std::size_t> out;
    out.reserve(utf8.size() + 1);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) >= 0x80)
            return std::nullopt;
        // Only an LF right after a CR gets no boundary: "a\r\nb" gives {0, 1, 3, 4}.
        if (i == 0 || utf8[i] != '\n' || utf8[i - 1] != '\r')
            out.push_back(i);
    }
    out.push_back(utf8.size());
    return out;
}

int breakProperty(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// The start of the character before `offset` (> 0), as decodeCharacter reads them: a byte that does not end
// a well-formed sequence there is a character of its own.
std::size_t characterStartBefore(std::string_view utf8, std::size_t offset) {
    // Steps back over at most three continuation bytes to a possible lead; if the sequence there
    // does not end exactly at `offset`, the byte before it stands alone. For "A" 80 at offset 2,
    // start reaches 0, 'A' ends at 1, so the result is 1.
    std::size_t start = offset - 1;
    for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80; ++k)
        --start;
    std::size_t length = 1;
    decodeCharacter(utf8, start, length);
    return start + length == offset ? start : offset - 1;
}

char32_t characterBefore(std::string_view utf8, std::size_t offset, std::size_t& start) {
    start = characterStartBefore(utf8, offset);
    std::size_t length = 1;
    return decodeCharacter(utf8, start, length);
}

// Whether an extended pictographic character stands before the marks before `offset` (rule GB11).
bool pictographBeforeMarks(std::string_view utf8, std::size_t offset) {
    // Extend characters are skipped backwards; the first other character decides.
    while (offset > 0) {
        std::size_t start = 0;
        const char32_t c = characterBefore(utf8, offset, start);
        if (breakProperty(c) != U_GCB_EXTEND)
            return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
        offset = start;
    }
    return false;
}

// Whether an odd number of regional indicators stands right before `offset` (rules GB12 and GB13).
bool oddFlagLettersBefore(std::string_view utf8, std::size_t offset) {
    // Indicators pair up from the start of their run, so a break between two falls after an even
    // count: with four before the offset, odd flips four times and ends false.
    bool odd = false;
    while (offset > 0) {
        std::size_t start = 0;
        if (breakProperty(characterBefore(utf8, offset, start)) != U_GCB_REGIONAL_INDICATOR)
            break;
        odd = !odd;
        offset = start;
    }
    return odd;
}

} // namespace

bool extendsGraphemeCluster(char32_t c) {
    // Characters below U+0300 are answered without an ICU property look-up.
    if (c < 0x300)
        return false;
    const int property = breakProperty(c);
    return property == U_GCB_EXTEND || property == U_GCB_ZWJ || property == U_GCB_SPACING_MARK;
}

// The rules of Unicode's extended grapheme clusters (UAX #29) between the characters either side of `offset`.
bool isCharacterBoundary(std::string_view utf8, std::size_t offset) {
    if (offset == 0 || offset >= utf8.size())
        return true;
    const auto here = static_cast<unsigned char>(utf8[offset]);
    // An offset on a continuation byte is inside a character only when the well-formed sequence
    // found up to three bytes back spans it; a stray continuation byte is a character of its own
    // and goes on to the rules.
    if ((here & 0xC0) == 0x80) {
        std::size_t lead = offset;
        for (int k = 0; k < 3 && lead > 0 && (static_cast<unsigned char>(utf8[lead]) & 0xC0) == 0x80; ++k)
            --lead;
        std::size_t length = 1;
        decodeCharacter(utf8, lead, length);
        if (lead < offset && lead + length > offset)
            return false; // inside a sequence
    }
    const auto before = static_cast<unsigned char>(utf8[offset - 1]);
    // Two ASCII bytes: only CR followed by LF stays together.
    if (here < 0x80 && before < 0x80)
        return before != '\r' || here != '\n';
    std::size_t length = 1, start = 0;
    const char32_t next = decodeCharacter(utf8, offset, length);
    const char32_t previous = characterBefore(utf8, offset, start);
    const int a = breakProperty(previous), b = breakProperty(next);
    // The checks follow the rules' order: CR LF, then controls, Hangul syllables, marks and
    // prepends, emoji joiners, flags, and otherwise a break.
    if (a == U_GCB_CR && b == U_GCB_LF)
        return false;
    if (a == U_GCB_CONTROL || a == U_GCB_CR || a == U_GCB_LF || b == U_GCB_CONTROL || b == U_GCB_CR ||
        b == U_GCB_LF)
        return true;
    if (a == U_GCB_L && (b == U_GCB_L || b == U_GCB_V || b == U_GCB_LV || b == U_GCB_LVT))
        return false;
    if ((a == U_GCB_LV || a == U_GCB_V) && (b == U_GCB_V || b == U_GCB_T))
        return false;
    if ((a == U_GCB_LVT || a == U_GCB_T) && b == U_GCB_T)
        return false;
    if (b == U_GCB_EXTEND || b == U_GCB_ZWJ || b == U_GCB_SPACING_MARK || a == U_GCB_PREPEND)
        return false;
    // `start` is where the ZWJ starts, so the pictograph is looked for before it, across any
    // marks.
    if (a == U_GCB_ZWJ && u_hasBinaryProperty(static_cast<UChar32>(next), UCHAR_EXTENDED_PICTOGRAPHIC))
        return !pictographBeforeMarks(utf8, start);
    if (a == U_GCB_REGIONAL_INDICATOR && b == U_GCB_REGIONAL_INDICATOR)
        return !oddFlagLettersBefore(utf8, offset);
    return true;
}

std::size_t characterBoundaryAtOrBefore(std::string_view utf8, std::size_t offset) {
    offset = std::min(offset, utf8.size());
    // Each step moves back one character; offset 0 is always a boundary, so the loop ends.
    while (!isCharacterBoundary(utf8, offset))
        offset = characterStartBefore(utf8, offset);
    return offset;
}

std::size_t characterBoundaryAtOrAfter(std::string_view utf8, std::size_t offset) {
    offset = std::min(offset, utf8.size());
    // Each step moves forward one character; the text's size is always a boundary, so the loop
    // ends.
    while (!isCharacterBoundary(utf8, offset)) {
        std::size_t length = 1;
        decodeCharacter(utf8, offset, length);
        offset += length;
    }
    return offset;
}

std::vector<std::size_t> characterBoundaries(std::string_view utf8) {
    if (utf8.empty())
        return {0};
    if (std::optional<std::vector<std::size_t>> ascii = asciiBoundaries(utf8))
        return std::move(*ascii);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, TextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(
        ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status));
    // Both opens share `status`, so a failure in either falls back to sequence starts.
    if (U_FAILURE(status) || !text || !iterator)
        return sequenceBoundaries(utf8);
    ubrk_setUText(iterator.get(), text.get(), &status);
    if (U_FAILURE(status))
        return sequenceBoundaries(utf8);
    // UTF-8 text is indexed by its bytes.
    std::vector<std::size_t> out;
    for (int32_t at = ubrk_first(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get()))
        out.push_back(static_cast<std::size_t>(at));
    // The list always starts at 0 and ends at the text's size.
    if (out.empty() || out.front() != 0)
        out.insert(out.begin(), 0);
    if (out.back() != utf8.size())
        out.push_back(utf8.size());
    return out;
}

std::size_t previousBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    // The last boundary strictly before `offset`, or the first one when there is none: for {0, 2,
    // 5}, 3 gives 2, 2 gives 0, 0 gives 0.
    auto it = std::lower_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.begin() ? (boundaries.empty() ? 0 : boundaries.front()) : *(it - 1);
}

std::size_t nextBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    // The first boundary strictly after `offset`, or the last one when there is none: for {0, 2,
    // 5}, 2 gives 5 and 5 gives 5.
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.end() ? (boundaries.empty() ? 0 : boundaries.back()) : *it;
}

std::size_t boundaryAtOrBefore(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    // The last boundary at or before `offset`, or 0 when every boundary lies after it: for {0, 2,
    // 5}, 2 gives 2 and 3 gives 2.
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.begin() ? 0 : *(it - 1);
}

} // namespace quorbel::ui
