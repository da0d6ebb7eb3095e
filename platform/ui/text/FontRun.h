#pragma once

#include "platform/ui/text/FontFace.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::ui {

// Bytes [begin, end) of a text that one face draws.
struct FontRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::shared_ptr<FontFace> face;
};

// Splits UTF-8 text into runs by the face that draws each character: the primary where it has a glyph,
// else the fallback fontconfig finds for it, else the primary (whose missing-glyph box then shows).
// A combining mark stays in its base character's run when that face draws it (else it is drawn by one that
// does); format characters (joiners, selectors) and the character after a zero-width joiner always stay.
// Empty for empty text or no primary.
std::vector<FontRun> fontRuns(const std::string& utf8, const std::shared_ptr<FontFace>& primary);

} // namespace quorbel::ui
