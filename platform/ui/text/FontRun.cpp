/*
 * Splits UTF-8 text into byte ranges that each one face draws, using HarfBuzz's Unicode tables to
 * decide which characters cling to the run before them and the font registry to find a face for
 * characters the primary lacks. fontRuns walks the decoded characters once. Each character either
 * stays in the last run or gets a face from faceFor, and a new run opens only when that face
 * differs from the last run's. Each run is opened reaching to the text's end and is cut back when
 * the next one opens.
 */
#include "platform/ui/text/FontRun.h"

#include "platform/ui/text/Character.h"
#include "platform/ui/text/FontRegistry.h"

#include <hb.h>

namespace quorbel::ui {

namespace {

// The character after this one stays in the run before it, so a joined sequence is never split
// across faces.
constexpr char32_t zeroWidthJoiner = 0x200D;

// Whether a character stays in the run before it: joiners, selectors and other invisible format characters
// always; a combining mark when that run's face draws it, so it is shaped onto its base.
bool staysInRun(char32_t codepoint, char32_t previous, const FontFace& runFace) {
    // Both blocks of variation selectors: the basic sixteen and the supplementary ones.
    const bool variationSelector =
        (codepoint >= 0xFE00 && codepoint <= 0xFE0F) || (codepoint >= 0xE0100 && codepoint <= 0xE01EF);
    if (previous == zeroWidthJoiner || variationSelector)
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), codepoint)) {
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        // A mark the run's face cannot draw is not kept, and goes through faceFor like any other
        // character.
        return runFace.hasGlyph(codepoint);
    default:
        return false;
    }
}

// When nothing covers codepoint the primary is returned anyway, so the character still gets a run
// and draws as the primary's missing-glyph box.
std::shared_ptr<FontFace> faceFor(char32_t codepoint, const std::shared_ptr<FontFace>& primary) {
    if (primary->hasGlyph(codepoint))
        return primary;
    auto fallback = FontRegistry::shared().fallbackFace(*primary, codepoint);
    return fallback ? fallback : primary;
}

} // namespace

std::vector<FontRun> fontRuns(const std::string& utf8, const std::shared_ptr<FontFace>& primary) {
    std::vector<FontRun> runs;
    if (!primary)
        return runs;
    const std::vector<Character> characters = decodeCharacters(utf8);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        // characters[i - 1] is read only once a run exists, and the first character always opens
        // one, so i is at least 1 here.
        if (!runs.empty() && staysInRun(c.codepoint, characters[i - 1].codepoint, *runs.back().face))
            continue;
        auto face = faceFor(c.codepoint, primary);
        // Faces are compared by pointer. For example, with the primary lacking 中, "aé中" gives [0,
        // 3) with the primary and [3, 6) with the fallback.
        if (runs.empty() || runs.back().face != face) {
            if (!runs.empty())
                runs.back().end = c.offset;
            runs.push_back({c.offset, utf8.size(), std::move(face)});
        }
    }
    return runs;
}

} // namespace quorbel::ui
