#pragma once

#include "platform/ui/text/FontFace.h"

#include <memory>
#include <string>

namespace quorbel::ui {

// Finds font files through fontconfig and keeps one FontFace per file, for the life of the process.
class FontRegistry {
public:
    static FontRegistry& shared();

    // The sans family the interface uses, regular or bold; nullptr only when no font is installed at all.
    std::shared_ptr<FontFace> systemFace(bool bold);
    // A face whose full name, PostScript name or family (regular style) equals name, ignoring case.
    std::shared_ptr<FontFace> namedFace(const std::string& name);
    // The face to draw codepoint with where primary has no glyph for it: the first font covering it in
    // fontconfig's order of closeness to the primary's family and weight. nullptr when no installed font
    // covers it. Answers are kept, so text drawn every frame asks fontconfig once per character.
    std::shared_ptr<FontFace> fallbackFace(const FontFace& primary, char32_t codepoint);

private:
    FontRegistry();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace quorbel::ui
