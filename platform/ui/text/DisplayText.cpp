/*
 * Reduces UTF-8 text to the characters that get drawn, up to a character limit, and maps each kept
 * byte back to its source offset. displayText walks the text once. It copies printable ASCII a run
 * at a time and decodes every other character on its own, then classifies it with isLeftOut and
 * extendsCluster. The `run` counter and `previous` decide whether a mark is kept, dropped or ends
 * reading. The keep and changed lambdas share `mapped`: before the first drop or substitution, the
 * output is exactly the source prefix and needs no map.
 */
#include "platform/ui/text/DisplayText.h"

#include "platform/ui/text/Character.h"

#include <hb.h>

namespace quorbel::ui {

namespace {

constexpr char32_t zeroWidthNonJoiner = 0x200C;
constexpr char32_t zeroWidthJoiner = 0x200D;
// The test (c & 0xFFFE) == 0xFFFE catches the last two code points of every plane, for example
// 0x1FFFF & 0xFFFE == 0xFFFE.
bool isLeftOut(char32_t c) {
    if (c < 0x20)
        return c != '\n' && c != '\t';
    return (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// `previous` matters only for a zero-width joiner, which pulls the next character into its
// cluster. Nothing below U+0300 is treated as extending, so most Latin text never reaches the
// HarfBuzz lookups.
bool extendsCluster(char32_t c, char32_t previous) {
    if (c < 0x300)
        return false;
    if (c == zeroWidthJoiner || c == zeroWidthNonJoiner || previous == zeroWidthJoiner)
        return true;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    switch (hb_unicode_general_category(unicode, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return hb_unicode_combining_class(unicode, c) != HB_UNICODE_COMBINING_CLASS_NOT_REORDERED;
    }
}

} // namespace

DisplayText displayText(std::string_view utf8, std::size_t maxCharacters) {
    DisplayText shown;
    // A character is at most four bytes, so a limit of 10 over 100 bytes reserves 40. The
    // comparison comes first so that the default limit (the size_t maximum) is never multiplied by
    // four.
    shown.text.reserve(maxCharacters > utf8.size() / 4 ? utf8.size() : maxCharacters * 4);
    // The source map is only built once something is changed.
    bool mapped = false;
    auto changed = [&] {
        if (mapped)
            return;
        mapped = true;
        // The extra slot is for the end entry appended after the loop.
        shown.source.reserve(shown.text.capacity() + 1);
        // Until now every kept byte came straight from source offset k, so the map starts as the
        // identity.
        for (std::size_t k = 0; k < shown.text.size(); ++k)
            shown.source.push_back(static_cast<std::uint32_t>(k));
    };
    auto keep = [&](std::size_t from, std::size_t length) {
        shown.text.append(utf8.substr(from, length));
        if (mapped)
            for (std::size_t k = 0; k < length; ++k)
                shown.source.push_back(static_cast<std::uint32_t>(from + k));
    };
    const bool limited = maxCharacters != std::numeric_limits<std::size_t>::max();
    int run = 0;
    bool longRun = false;
    char32_t previous = 0;
    std::size_t i = 0, characters = 0;
    while (i < utf8.size()) {
        // Past the limit only the marks of a run being dropped are read on, to where the run ends.
        const bool pastLimit = characters >= maxCharacters;
        // Past the limit, reading goes on only while a run of marks is already being dropped, so
        // that `consumed` ends after the whole run.
        if (pastLimit && run < maxCombiningRun)
            break;
        // Printable ASCII, most text, is copied a run at a time.
        std::size_t ascii = i;
        // The unsigned subtraction wraps bytes below 0x20, so one comparison accepts exactly 0x20
        // through 0x7E. The run also stops at the remaining character budget, which cannot
        // underflow because pastLimit is false here.
        while (!pastLimit && ascii < utf8.size() && ascii - i < maxCharacters - characters &&
               static_cast<unsigned char>(utf8[ascii]) - 0x20u < 0x5Fu)
            ++ascii;
        if (ascii > i) {
            keep(i, ascii - i);
            characters += ascii - i;
            run = 0;
            previous = static_cast<unsigned char>(utf8[ascii - 1]);
            i = ascii;
            continue;
        }
        // Left-out and dropped characters count toward the limit too.
        ++characters;
        std::size_t length = 1;
        const char32_t c = decodeCharacter(utf8, i, length);
        if (pastLimit && !extendsCluster(c, previous))
            break;
        // The character is dropped. Building the map now keeps later bytes pointing at their true
        // source offsets.
        if (isLeftOut(c)) {
            changed();
        } else if (c == '\t') {
            run = 0;
            changed();
            shown.text.push_back(' ');
            shown.source.push_back(static_cast<std::uint32_t>(i));
        } else if (!extendsCluster(c, previous)) {
            run = 0;
            keep(i, length);
        } else if (run < maxCombiningRun) {
            ++run;
            keep(i, length);
        } else if (limited && ++run > 8 * maxCombiningRun) {
            longRun = true;
            break;
        } else {
            changed();
        }
        previous = c;
        i += length;
    }
    shown.consumed = i;
    shown.complete = i == utf8.size();
    // Stopping for a long run is not reported as reaching the limit.
    shown.atLimit = !shown.complete && !longRun;
    if (mapped)
        shown.source.push_back(static_cast<std::uint32_t>(i));
    return shown;
}

} // namespace quorbel::ui
