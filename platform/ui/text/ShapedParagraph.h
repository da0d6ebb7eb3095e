#pragma once

#include "platform/ui/text/FontFace.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorbel::ui {

// One or more glyphs HarfBuzz made from one cluster of characters, in drawing order; lines break only
// between units. Its glyphs are its paragraph's (see ShapedParagraph::glyphsOf).
struct TextUnit {
    std::size_t begin = 0, end = 0; // bytes of the paragraph
    double advance = 0;
    bool space = false;
    std::uint8_t level = 0; // bidi embedding level: odd runs right to left
    FontFace* face = nullptr;
    std::size_t firstGlyph = 0, glyphCount = 0;
};

// The text between two newlines, shaped into units in logical order. Measuring, breaking, truncating and
// drawing all use these units.
struct ShapedParagraph {
    std::string text;
    std::size_t offset = 0; // where the paragraph starts in the laid-out text
    std::vector<TextUnit> units;
    // Every unit's glyphs in one store: a unit a character, one allocation each, would cost more than the
    // shaping.
    std::vector<ShapedGlyph> glyphs;
    std::uint8_t baseLevel = 0; // 1 when the paragraph's first strong character is right to left
    bool bidi = false;          // levels were resolved: each line's units are drawn in their visual order

    std::span<const ShapedGlyph> glyphsOf(const TextUnit& unit) const {
        return std::span<const ShapedGlyph>(glyphs).subspan(unit.firstGlyph, unit.glyphCount);
    }
};

// Text with no right-to-left character is shaped left to right, with the primary face alone when it has
// every glyph, else run by run with the face that covers each (see fontRuns). Otherwise its bidi levels are
// resolved and it is shaped run by run, a run being one face, one level and one script, each in its own
// direction. Faces used besides the primary are added to `used`.
ShapedParagraph shapeParagraph(std::string text, const std::shared_ptr<FontFace>& primary, double size,
                               std::vector<std::shared_ptr<FontFace>>& used);

} // namespace quorbel::ui
