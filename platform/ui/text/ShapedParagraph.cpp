/*
 * Shapes one paragraph into TextUnits, which are groups of glyphs sharing a HarfBuzz cluster, with
 * every glyph kept in one store on the paragraph. Text with no right-to-left character is first
 * shaped whole with the primary, and is split into font runs only when some glyph comes back as
 * index 0. Other text has its bidi levels resolved, and its font runs are cut further by level and
 * script before each is shaped in its own direction. Both paths feed addUnits, after which
 * shapeParagraph sets each unit's end from the next unit's begin and marks whitespace-only units.
 * Faces other than the primary that were used are appended to the caller's list.
 */
#include "platform/ui/text/ShapedParagraph.h"

#include "platform/ui/text/BidiLevels.h"
#include "platform/ui/text/Character.h"
#include "platform/ui/text/FontRun.h"

#include <hb.h>

#include <algorithm>

namespace quorbel::ui {

namespace {

// Characters shaped together: one face, one embedding level, one script.
struct ShapingRun {
    // end starts at the text's end and is cut back when the next run opens.
    std::size_t begin = 0, end = 0; // bytes
    std::uint8_t level = 0;
    // A run opens with no script and takes the first real script among its characters.
    hb_script_t script = HB_SCRIPT_INVALID; // none yet: spaces, digits and punctuation take their neighbours'
    std::shared_ptr<FontFace> face;
};

// Only units made of spaces and tabs count; an empty range is not a breaking space.
bool isBreakingSpace(const std::string& text, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    return end > begin;
}

// Adds units for `glyphs` shaped in one run: a unit ends where the cluster changes.
void addUnits(ShapedParagraph& p, FontFace* face, const std::vector<ShapedGlyph>& glyphs,
              std::uint8_t level) {
    // Remembering where this run's units start makes its first glyph open a new unit, even when
    // its cluster equals the begin of the previous run's last unit.
    const std::size_t runStart = p.units.size();
    p.glyphs.reserve(p.glyphs.size() + glyphs.size());
    for (const ShapedGlyph& g : glyphs) {
        // Consecutive glyphs with one cluster share a unit. For example, an e followed by a
        // combining accent, both in cluster 0, gives one unit with glyphCount 2.
        if (p.units.size() == runStart || p.units.back().begin != g.cluster) {
            TextUnit& u = p.units.emplace_back();
            u.begin = g.cluster;
            u.level = level;
            u.face = face;
            // An index into p.glyphs rather than a pointer, so it stays valid as p.glyphs grows
            // and when units are reordered.
            u.firstGlyph = p.glyphs.size();
        }
        p.glyphs.push_back(g);
        ++p.units.back().glyphCount;
        p.units.back().advance += g.advance;
    }
}

bool anyMissing(const std::vector<ShapedGlyph>& glyphs) {
    // Glyph index 0 is the font's missing-glyph (.notdef).
    return std::any_of(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.glyphIndex == 0; });
}

void noteUsed(const std::shared_ptr<FontFace>& face, const std::shared_ptr<FontFace>& primary,
              std::vector<std::shared_ptr<FontFace>>& used) {
    // Faces are compared by pointer; the list gains each fallback face once, and never the
    // primary.
    if (face != primary && std::find(used.begin(), used.end(), face) == used.end())
        used.push_back(face);
}

void shapeLeftToRight(ShapedParagraph& p, const std::shared_ptr<FontFace>& primary, double size,
                      std::vector<std::shared_ptr<FontFace>>& used) {
    // One shaping call covers the whole paragraph when the primary draws everything.
    std::vector<ShapedGlyph> glyphs = primary->shape(p.text, size);
    if (!anyMissing(glyphs)) {
        addUnits(p, primary.get(), glyphs, 0);
        return;
    }
    // On any missing glyph, the first shaping is discarded and the whole paragraph is shaped
    // again, run by run.
    for (const FontRun& run : fontRuns(p.text, primary)) {
        addUnits(p, run.face.get(), run.face->shape(p.text, size, run.begin, run.end), 0);
        noteUsed(run.face, primary, used);
    }
}

bool hasScript(hb_script_t script) {
    // Common, inherited and unknown characters (spaces, digits, punctuation, marks) do not count,
    // so they never cut a run.
    return script != HB_SCRIPT_INVALID && script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN;
}

// The font runs cut further where the level or the script changes, so that each is shaped in one direction
// and with its own script's shaper (Arabic after Hebrew in one right-to-left run still joins).
std::vector<ShapingRun> shapingRuns(const std::string& text, const std::vector<Character>& characters,
                                    const std::vector<std::uint8_t>& levels,
                                    const std::shared_ptr<FontFace>& primary) {
    const std::vector<FontRun> fonts = fontRuns(text, primary);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<ShapingRun> runs;
    std::size_t font = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        // Font runs and characters both go in text order, so this index only moves forward.
        while (font + 1 < fonts.size() && fonts[font].end <= c.offset)
            ++font;
        const hb_script_t script = hb_unicode_script(unicode, c.codepoint);
        // A change counts only between two real scripts. For example, a space between Hebrew and
        // Arabic stays in the Hebrew run, and the Arabic opens a new one.
        const bool newScript = !runs.empty() && hasScript(script) && hasScript(runs.back().script) &&
                               script != runs.back().script;
        if (runs.empty() || levels[i] != runs.back().level || fonts[font].face != runs.back().face ||
            newScript) {
            if (!runs.empty())
                runs.back().end = c.offset;
            runs.push_back({c.offset, text.size(), levels[i], HB_SCRIPT_INVALID, fonts[font].face});
        }
        // A run opened by a common character such as "(" adopts the first real script that follows
        // within it.
        if (hasScript(script) && !hasScript(runs.back().script))
            runs.back().script = script;
    }
    return runs;
}

void shapeBidirectional(ShapedParagraph& p, const std::shared_ptr<FontFace>& primary, double size,
                        std::vector<std::shared_ptr<FontFace>>& used) {
    const std::vector<Character> characters = decodeCharacters(p.text);
    const BidiLevels bidi = resolveBidiLevels(characters);
    p.baseLevel = bidi.paragraphLevel;
    p.bidi = true;
    for (const ShapingRun& run : shapingRuns(p.text, characters, bidi.levels, primary)) {
        // Odd embedding levels are right to left.
        const bool rightToLeft = run.level % 2 == 1;
        const ShapingOptions options{rightToLeft,
                                     hasScript(run.script) ? static_cast<std::uint32_t>(run.script) : 0};
        const std::size_t first = p.units.size();
        addUnits(p, run.face.get(), run.face->shape(p.text, size, run.begin, run.end, options), run.level);
        // A right-to-left run comes out in visual order; units are kept in logical order.
        if (rightToLeft)
            std::reverse(p.units.begin() + static_cast<std::ptrdiff_t>(first), p.units.end());
        noteUsed(run.face, primary, used);
    }
}

} // namespace

ShapedParagraph shapeParagraph(std::string text, const std::shared_ptr<FontFace>& primary, double size,
                               std::vector<std::shared_ptr<FontFace>>& used) {
    ShapedParagraph p;
    p.text = std::move(text);
    // Empty text or no primary gives a paragraph with no units.
    if (!primary || p.text.empty())
        return p;
    if (containsRightToLeft(p.text))
        shapeBidirectional(p, primary, size, used);
    else
        shapeLeftToRight(p, primary, size, used);
    for (std::size_t i = 0; i < p.units.size(); ++i) {
        TextUnit& u = p.units[i];
        // Units are in logical order, so each ends where the next begins. For example, begins 0, 1
        // and 3 in a 5-byte text give ends 1, 3 and 5.
        u.end = i + 1 < p.units.size() ? p.units[i + 1].begin : p.text.size();
        u.space = isBreakingSpace(p.text, u.begin, u.end);
    }
    return p;
}

} // namespace quorbel::ui
