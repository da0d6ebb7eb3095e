#include "platform/ui/text/TextLayout.h"

#include "platform/ui/text/BidiLevels.h"
#include "platform/ui/text/Character.h"
#include "platform/ui/text/DisplayText.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/ShapedParagraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorbel::ui {

namespace {

constexpr double widthTolerance = 1e-6;
// With a line limit and no width, lines are still cut here: no screen is wider.
constexpr double unlimitedLineWidth = 16384;
// How far, in ems, a glyph's ink may reach from its pen position (wide ideographs and stacked marks).
constexpr double glyphReach = 3;
// Characters shaped past the estimated end of the last line, for the ones shaping narrows (kerning).
constexpr int estimateMargin = 8;

// Characters read for one line of `width` points: the narrowest common characters (i, l, the space) take
// about a quarter of an em; `each` is how many characters each of those may come with (its marks).
std::size_t characterBudget(double width, double size, std::size_t each) {
    return (static_cast<std::size_t>(std::ceil(width / (0.25 * size))) + 1 + estimateMargin) * each;
}

// Where in bytes [begin, end) of `text` enough characters end to fill `lines` lines of `width` points, judged
// by each character's own advance before shaping (an em for one the face lacks), and a few more.
std::size_t estimatedEnd(const std::string& text, std::size_t begin, std::size_t end, const FontFace& face,
                         double size, double width, bool wraps, std::size_t lines) {
    double x = 0;
    std::size_t line = 1;
    int beyond = -1;
    for (std::size_t i = begin; i < end;) {
        std::size_t length = 1;
        const char32_t c = decodeCharacter(text, i, length);
        if (beyond >= 0) {
            if (++beyond > estimateMargin)
                return i;
        } else {
            const double advance = face.nominalAdvancePerPoint(c).value_or(1) * size;
            x += advance;
            if (x > width) {
                if (!wraps || line >= lines)
                    beyond = 0;
                ++line;
                x = advance;
            }
        }
        i += length;
    }
    return end;
}

// The start of the character at or after `offset`, at most `end`.
std::size_t characterBoundary(const std::string& text, std::size_t offset, std::size_t end) {
    while (offset < end && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        ++offset;
    return std::min(offset, end);
}

// Width of units [begin, end) without the spaces hanging at its end.
double visibleWidth(const std::vector<TextUnit>& units, std::size_t begin, std::size_t end) {
    while (end > begin && units[end - 1].space)
        --end;
    double width = 0;
    for (std::size_t i = begin; i < end; ++i)
        width += units[i].advance;
    return width;
}

std::size_t trimmedEnd(const std::vector<TextUnit>& units, std::size_t begin, std::size_t end) {
    while (end > begin && units[end - 1].space)
        --end;
    return end;
}

struct LineRange {
    std::size_t paragraph;
    std::size_t begin, end; // units
    bool ellipsis = false;  // the text goes on past the line: it ends with "…"
};

// Greedy breaking: after the last space that still fits, else (a word wider than the line) between
// characters.
void breakParagraph(const ShapedParagraph& p, std::size_t index, double maxWidth,
                    std::vector<LineRange>& out) {
    const auto& units = p.units;
    if (units.empty()) {
        out.push_back({index, 0, 0});
        return;
    }
    std::size_t i = 0;
    while (i < units.size()) {
        std::size_t start = i, j = i, lastBreak = start;
        double width = 0;
        std::size_t end = units.size();
        for (; j < units.size(); ++j) {
            const TextUnit& u = units[j];
            if (u.space) {
                width += u.advance;
                lastBreak = j + 1;
                continue;
            }
            if (maxWidth > 0 && width + u.advance > maxWidth + widthTolerance && j > start) {
                end = lastBreak > start ? lastBreak : j;
                break;
            }
            width += u.advance;
        }
        out.push_back({index, start, end});
        i = end;
    }
}

// Places the glyphs of units [begin, end) of a paragraph, and the ellipsis after them when there is one, from
// x = 0 in visual order: a paragraph with right-to-left runs is reordered by the units' levels. The ellipsis
// takes the level of the text it stands for, the first unit left out (the paragraph's own when the line ends
// the paragraph), so that it stands where that text would have: beside the cut, on the side the cut text
// reads on. Clusters are offsets in `display`'s source. Returns the pen's end.
double placeGlyphs(TextLine& line, const ShapedParagraph& p, std::size_t begin, std::size_t end,
                   const ShapedParagraph* ellipsis, const DisplayText& display) {
    const std::size_t shown = end - begin;
    const std::size_t count = shown + (ellipsis ? ellipsis->units.size() : 0);
    std::vector<std::int32_t> order;
    if (p.bidi) {
        const std::uint8_t cutLevel = end < p.units.size() ? p.units[end].level : p.baseLevel;
        std::vector<std::uint8_t> levels(count, cutLevel);
        for (std::size_t i = 0; i < shown; ++i)
            levels[i] = p.units[begin + i].level;
        order = visualOrder(levels);
    }
    // The ellipsis stands for the text cut after the last unit shown.
    std::size_t cut = p.offset;
    if (shown > 0)
        cut += p.units[end - 1].end;
    else if (begin < p.units.size())
        cut += p.units[begin].begin;
    auto unit = [&](std::size_t i) -> const TextUnit& {
        return i >= shown ? ellipsis->units[i - shown] : p.units[begin + i];
    };
    auto glyphsOf = [&](std::size_t i) { return (i >= shown ? *ellipsis : p).glyphsOf(unit(i)); };
    std::size_t glyphs = 0;
    for (std::size_t i = 0; i < count; ++i)
        glyphs += unit(i).glyphCount;
    line.glyphs.reserve(glyphs);
    double pen = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = p.bidi ? static_cast<std::size_t>(order[k]) : k;
        const bool cutMark = i >= shown;
        const TextUnit& u = unit(i);
        for (const ShapedGlyph& g : glyphsOf(i)) {
            const std::size_t cluster = display.sourceOffset(cutMark ? cut : p.offset + g.cluster);
            line.glyphs.push_back({g.glyphIndex,
                                   static_cast<std::uint32_t>(cluster),
                                   {pen + g.offsetX, line.baseline - g.offsetY},
                                   u.face});
            pen += g.advance;
        }
    }
    return pen;
}

// Natural alignment is leading: left for a left-to-right paragraph, right for a right-to-left one.
double alignmentOffset(TextAlignment alignment, const TextLine& line, double container) {
    switch (alignment) {
    case TextAlignment::center:
        return (container - line.rect.size.width) / 2;
    case TextAlignment::right:
        return container - line.rect.size.width;
    case TextAlignment::natural:
        return line.rightToLeft ? container - line.rect.size.width : 0;
    case TextAlignment::left:
    case TextAlignment::justified:
        break;
    }
    return 0;
}

} // namespace

TextLayout::TextLayout(const std::string& text, std::shared_ptr<const Font> font, Options options)
    : font_(font ? std::move(font) : Font::systemFont(17)), options_(options) {
    const std::shared_ptr<FontFace>& face = font_->face();
    const double size = font_->pointSize();
    if (text.empty() || !face)
        return;

    // With a line limit only what those lines can show is read and shaped: a width's worth of characters a
    // line, or for lines that do not wrap enough to pass the width they are cut at. A line's worth of
    // characters is read first, and as many as it can hold with their marks only when those did not fill it.
    const bool bounded = options_.numberOfLines > 0;
    const auto lineLimit = static_cast<std::size_t>(std::max(0, options_.numberOfLines));
    const bool wraps = options_.maxWidth > 0;
    const double fitWidth = wraps ? options_.maxWidth : bounded ? unlimitedLineWidth : 0;
    DisplayText shown;
    std::vector<ShapedParagraph> paragraphs;
    std::vector<LineRange> ranges;
    bool goesOn = false; // text follows the paragraphs laid out
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t budget =
            lineLimit * characterBudget(fitWidth, size, pass == 0 ? 1 : maxCombiningRun + 1);
        shown = displayText(text, bounded ? budget : std::numeric_limits<std::size_t>::max());
        paragraphs.clear();
        ranges.clear();
        goesOn = !shown.complete;
        bool filled = false; // the lines were filled before the text read ran out
        for (std::size_t start = 0;;) {
            if (bounded && ranges.size() >= lineLimit) {
                goesOn = filled = true;
                break;
            }
            const std::size_t newline = shown.text.find('\n', start);
            const std::size_t end = newline == std::string::npos ? shown.text.size() : newline;
            const std::size_t room =
                bounded ? lineLimit - ranges.size() : std::numeric_limits<std::size_t>::max(); // lines left
            std::size_t shaped = bounded ? estimatedEnd(shown.text, start, end, *face, size, fitWidth, wraps,
                                                        room + (room > 1))
                                         : end;
            std::vector<LineRange> lines;
            for (;;) {
                ShapedParagraph p =
                    shapeParagraph(shown.text.substr(start, shaped - start), face, size, fallbackFaces_);
                p.offset = start;
                lines.clear();
                breakParagraph(p, paragraphs.size(), options_.maxWidth, lines);
                const bool enough = shaped == end || lines.size() > room ||
                                    (!wraps && visibleWidth(p.units, 0, p.units.size()) > fitWidth);
                paragraphs.push_back(std::move(p));
                if (enough)
                    break;
                paragraphs.pop_back();
                shaped = characterBoundary(shown.text, start + 2 * (shaped - start), end);
            }
            // A line cut short of its paragraph's end (it does not wrap) ends with the ellipsis.
            if (shaped < end && lines.size() <= room)
                lines.back().ellipsis = filled = true;
            filled = filled || lines.size() > room;
            ranges.insert(ranges.end(), lines.begin(), lines.end());
            if (newline == std::string::npos)
                break;
            start = newline + 1;
        }
        if (filled || !shown.atLimit)
            break;
    }
    if (bounded && ranges.size() > lineLimit) {
        ranges.resize(lineLimit);
        goesOn = true;
    }
    if (goesOn && !ranges.empty()) {
        // The last visible line carries on to the end of its paragraph, cut to fit with the ellipsis.
        ranges.back().end = paragraphs[ranges.back().paragraph].units.size();
        ranges.back().ellipsis = true;
    }

    ShapedParagraph ellipsis = shapeParagraph("\u2026", face, size, fallbackFaces_);
    bool missing = ellipsis.units.empty();
    for (const ShapedGlyph& g : ellipsis.glyphs)
        missing = missing || g.glyphIndex == 0;
    if (missing)
        ellipsis = shapeParagraph("...", face, size, fallbackFaces_);
    const double ellipsisWidth = visibleWidth(ellipsis.units, 0, ellipsis.units.size());

    const double lineHeight = font_->lineHeight();
    const double ascender = font_->ascender();
    double widest = 0;
    for (std::size_t li = 0; li < ranges.size(); ++li) {
        const LineRange& r = ranges[li];
        const ShapedParagraph& p = paragraphs[r.paragraph];
        const auto& units = p.units;
        std::size_t end = trimmedEnd(units, r.begin, r.end);
        if (r.ellipsis && fitWidth > 0) {
            std::size_t fit = r.begin;
            double width = 0;
            while (fit < end && width + units[fit].advance + ellipsisWidth <= fitWidth + widthTolerance)
                width += units[fit++].advance;
            end = trimmedEnd(units, r.begin, fit);
        }
        truncated_ = truncated_ || r.ellipsis;
        TextLine line;
        line.rect.origin.y = static_cast<double>(li) * lineHeight;
        line.rect.size.height = lineHeight;
        line.baseline = line.rect.origin.y + ascender;
        line.rightToLeft = p.baseLevel % 2 == 1;
        const double pen = placeGlyphs(line, p, r.begin, end, r.ellipsis ? &ellipsis : nullptr, shown);
        if (end > r.begin) {
            const std::size_t first = shown.sourceOffset(p.offset + units[r.begin].begin);
            line.text = text.substr(first, shown.sourceOffset(p.offset + units[end - 1].end) - first);
        }
        if (r.ellipsis)
            line.text += ellipsis.text;
        line.rect.size.width = pen;
        widest = std::max(widest, pen);
        lines_.push_back(std::move(line));
    }

    const double container = options_.maxWidth > 0 ? options_.maxWidth : widest;
    for (TextLine& line : lines_) {
        const double offset = alignmentOffset(options_.alignment, line, container);
        line.rect.origin.x = offset;
        for (PositionedGlyph& g : line.glyphs)
            g.position.x += offset;
    }
    measure();
}

TextLayout::TextLayout(TextLayout&& top, std::size_t lines, TextLayout&& rest, std::size_t offset)
    : font_(std::move(top.font_)), fallbackFaces_(std::move(top.fallbackFaces_)), options_(top.options_),
      lines_(std::move(top.lines_)), truncated_(top.truncated_ || rest.truncated_) {
    lines_.resize(std::min(lines, lines_.size()));
    const double down = static_cast<double>(lines_.size()) * font_->lineHeight();
    for (TextLine& line : rest.lines_) {
        line.rect.origin.y += down;
        line.baseline += down;
        for (PositionedGlyph& g : line.glyphs) {
            g.position.y += down;
            g.cluster += static_cast<std::uint32_t>(offset);
        }
        lines_.push_back(std::move(line));
    }
    for (std::shared_ptr<FontFace>& face : rest.fallbackFaces_)
        if (std::find(fallbackFaces_.begin(), fallbackFaces_.end(), face) == fallbackFaces_.end())
            fallbackFaces_.push_back(std::move(face));
    measure();
}

void TextLayout::measure() {
    double minX = 0, maxX = 0, widest = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Rect& r = lines_[i].rect;
        minX = i == 0 ? r.minX() : std::min(minX, r.minX());
        maxX = i == 0 ? r.maxX() : std::max(maxX, r.maxX());
        widest = std::max(widest, r.size.width);
    }
    const double height = static_cast<double>(lines_.size()) * font_->lineHeight();
    boundingRect_ = Rect(minX, 0, maxX - minX, height);
    size_ = {std::ceil(widest - 1e-9), std::ceil(height - 1e-9)};
}

double TextLayout::caretXAtEnd() const {
    if (lines_.empty())
        return 0;
    const TextLine& last = lines_.back();
    return last.rightToLeft ? last.rect.minX() : last.rect.maxX();
}

std::vector<GlyphQuad> TextLayout::glyphQuads(GlyphAtlas& atlas, double scale) const {
    return glyphQuads(atlas, scale, Rect(-1e9, -1e9, 2e9, 2e9));
}

std::vector<GlyphQuad> TextLayout::glyphQuads(GlyphAtlas& atlas, double scale, const Rect& visible) const {
    std::vector<GlyphQuad> quads;
    if (!(scale > 0))
        return quads;
    const double pixelSize = font_->pointSize() * scale;
    // A glyph's ink reaches at most this far from its pen: those further outside are not even rasterised.
    const double reach = glyphReach * font_->pointSize();
    for (const TextLine& line : lines_) {
        if (line.rect.maxY() <= visible.minY() || line.rect.minY() >= visible.maxY())
            continue;
        for (const PositionedGlyph& g : line.glyphs) {
            if (!g.face || g.position.x < visible.minX() - reach || g.position.x > visible.maxX() + reach)
                continue;
            std::optional<AtlasGlyph> glyph = atlas.glyph(*g.face, g.glyphIndex, pixelSize);
            if (!glyph || glyph->rect.width == 0)
                continue;
            // Snap the pen to whole pixels so glyphs sample the atlas one to one.
            double penX = std::round(g.position.x * scale), baseline = std::round(g.position.y * scale);
            Rect screen((penX + glyph->bearingX) / scale, (baseline - glyph->bearingY) / scale,
                        glyph->rect.width / scale, glyph->rect.height / scale);
            if (screen.maxX() > visible.minX() && screen.minX() < visible.maxX())
                quads.push_back({glyph->rect, screen});
        }
    }
    return quads;
}

CoverageBitmap TextLayout::renderCoverage(double scale) const {
    CoverageBitmap bitmap;
    if (!(scale > 0) || lines_.empty())
        return bitmap;
    const double width = std::max(boundingRect_.maxX(), size_.width);
    bitmap.width = static_cast<int>(std::ceil(width * scale));
    bitmap.height = static_cast<int>(std::ceil(size_.height * scale));
    bitmap.pixels.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, 0);
    GlyphAtlas atlas(256);
    for (const GlyphQuad& q : glyphQuads(atlas, scale)) {
        const int left = static_cast<int>(std::lround(q.screenRect.origin.x * scale));
        const int top = static_cast<int>(std::lround(q.screenRect.origin.y * scale));
        for (int y = 0; y < q.atlasRect.height; ++y)
            for (int x = 0; x < q.atlasRect.width; ++x) {
                const int tx = left + x, ty = top + y;
                if (tx < 0 || ty < 0 || tx >= bitmap.width || ty >= bitmap.height)
                    continue;
                const std::uint8_t source =
                    atlas.pixels()[static_cast<std::size_t>(q.atlasRect.y + y) * atlas.width() +
                                   q.atlasRect.x + x];
                std::uint8_t& target = bitmap.pixels[static_cast<std::size_t>(ty) * bitmap.width + tx];
                target = static_cast<std::uint8_t>(std::min(255, target + source));
            }
    }
    return bitmap;
}

Size TextLayout::sizeThatFits(const std::string& text, std::shared_ptr<const Font> font, Size size,
                              int numberOfLines) {
    return TextLayout(text, std::move(font), {size.width, TextAlignment::natural, numberOfLines}).size();
}

Rect TextLayout::boundingRect(const std::string& text, std::shared_ptr<const Font> font, double width,
                              int numberOfLines) {
    return TextLayout(text, std::move(font), {width, TextAlignment::natural, numberOfLines}).boundingRect();
}

} // namespace quorbel::ui
