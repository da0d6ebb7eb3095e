#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/text/GlyphAtlas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::ui {

class Font;
class FontFace;

enum class TextAlignment : std::int64_t { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

// A shaped glyph at its pen position, in points from the layout's top-left corner (y is the baseline).
struct PositionedGlyph {
    std::uint32_t glyphIndex = 0;
    std::uint32_t cluster = 0; // byte offset in the laid-out text of the character drawn ("…": of the cut)
    Point position;
    FontFace* face = nullptr; // the font's face or a fallback; the layout keeps it alive
};

struct TextLine {
    std::string text; // the laid-out text's bytes of the line, in logical order (with "…" when truncated)
    Rect rect;        // line box in points; origin.x includes the alignment offset
    double baseline = 0;      // y of the baseline
    bool rightToLeft = false; // its paragraph's base direction, from the paragraph's first strong character
    std::vector<PositionedGlyph> glyphs; // in visual order, left to right
};

// A glyph ready to draw: sample atlasRect of the atlas, draw it over screenRect (points, layout space).
struct GlyphQuad {
    AtlasRect atlasRect;
    Rect screenRect;
};

// 8-bit coverage image, row-major, one byte per pixel.
struct CoverageBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Lays out UTF-8 text in a width: breaks lines at spaces (inside a word only when the word alone is too
// wide), keeps explicit newlines, limits the number of lines (0 = unlimited) and truncates the last one
// with "…" at the tail, and aligns each line. Lines break on the text in logical order; text with right-to-
// left characters is then drawn in its reading order: each paragraph's bidi levels are resolved, its runs
// shaped in their own direction and each line's runs reordered visually. Natural alignment is leading:
// left for a left-to-right paragraph, right for a right-to-left one.
// Characters the font has no glyph for are drawn with a fallback face that covers them (see fontRuns);
// measuring, breaking and drawing all use those runs. Lines keep the font's own ascender and line height
// whatever faces they use, so typing such a character never moves the baseline nor resizes a label: the
// fallbacks' ink (CJK ideographs reach about 0.81 em up and 0.09 em down) fits the primary's line box,
// while their declared metrics can be larger (Droid Sans Fallback's line is 12% taller than DejaVu's).
// What is drawn is the text's displayText: no control characters, at most thirty marks on one base.
// With a line limit the work is bounded by what those lines can show, however long the text: about a
// width's worth of characters a line is read and shaped (lines without a width are cut at 16384 points),
// and a text that goes on past them is truncated. Without a line limit the whole text is laid out.
class TextLayout {
public:
    struct Options {
        double maxWidth = 0; // <= 0: unlimited
        TextAlignment alignment = TextAlignment::natural;
        int numberOfLines = 0;
    };

    TextLayout(const std::string& text, std::shared_ptr<const Font> font, Options options);
    // The first `lines` lines of `top` with the lines of `rest` below them, `rest` being laid out (with the
    // same font and options) from byte `offset` of the text, where a line of `top` began: an editor lays out
    // again only the lines an edit can change.
    TextLayout(TextLayout&& top, std::size_t lines, TextLayout&& rest, std::size_t offset);

    const std::vector<TextLine>& lines() const { return lines_; }
    // The measured size: widest line and total line height, rounded up to whole points.
    Size size() const { return size_; }
    // Box of the laid-out lines, aligned within maxWidth when it is set.
    Rect boundingRect() const { return boundingRect_; }
    bool isTruncated() const { return truncated_; }
    // Where a caret after the last character stands: the end of the last line in its paragraph's direction,
    // its right edge left to right and its left edge right to left. 0 without text.
    double caretXAtEnd() const;

    // Quads of every glyph with ink, rasterised at pointSize × scale into the atlas. Glyphs the atlas has no
    // room for (it is full of glyphs in use) are left out: what fits is drawn, from the first line on.
    std::vector<GlyphQuad> glyphQuads(GlyphAtlas& atlas, double scale) const;
    // The same for the glyphs that meet `visible` (layout space) alone: no other is rasterised.
    std::vector<GlyphQuad> glyphQuads(GlyphAtlas& atlas, double scale, const Rect& visible) const;
    // The coverage of the text alone, at scale pixels per point (for snapshots and tests).
    CoverageBitmap renderCoverage(double scale) const;

    // The size text needs within size.width (<= 0: unlimited), as a label measures itself.
    static Size sizeThatFits(const std::string& text, std::shared_ptr<const Font> font, Size size,
                             int numberOfLines = 0);
    static Rect boundingRect(const std::string& text, std::shared_ptr<const Font> font, double width,
                             int numberOfLines = 0);

private:
    // Size and bounding rect from the lines, as laid out.
    void measure();

    std::shared_ptr<const Font> font_;
    std::vector<std::shared_ptr<FontFace>> fallbackFaces_; // every face the glyphs use besides the font's
    Options options_;
    std::vector<TextLine> lines_;
    Size size_;
    Rect boundingRect_;
    bool truncated_ = false;
};

} // namespace quorbel::ui
