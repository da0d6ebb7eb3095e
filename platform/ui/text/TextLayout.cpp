#include "platform/ui/text/TextLayout.h"

#include "platform/ui/text/BidiLevels.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"
#include "platform/ui/text/ShapedParagraph.h"

#include <algorithm>
#include <cmath>

namespace quorbel::ui {

namespace {

constexpr double widthTolerance = 1e-6;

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
    const ShapedParagraph* paragraph;
    std::size_t begin, end; // units
};

// Greedy breaking: after the last space that still fits, else (a word wider than the line) between
// characters.
void breakParagraph(const ShapedParagraph& p, double maxWidth, std::vector<LineRange>& out) {
    const auto& units = p.units;
    if (units.empty()) {
        out.push_back({&p, 0, 0});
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
        out.push_back({&p, start, end});
        i = end;
    }
}

// Places the glyphs of units [begin, end) of a paragraph, and the ellipsis after them when there is one, from
// x = 0 in visual order: a paragraph with right-to-left runs is reordered by the units' levels, the ellipsis
// standing at the paragraph's. Returns the pen's end.
double placeGlyphs(TextLine& line, const ShapedParagraph& p, std::size_t begin, std::size_t end,
                   const ShapedParagraph* ellipsis) {
    const std::size_t shown = end - begin;
    const std::size_t count = shown + (ellipsis ? ellipsis->units.size() : 0);
    std::vector<std::int32_t> order;
    if (p.bidi) {
        std::vector<std::uint8_t> levels(count, p.baseLevel);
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
    std::size_t glyphs = 0;
    for (std::size_t i = 0; i < count; ++i)
        glyphs += unit(i).glyphs.size();
    line.glyphs.reserve(glyphs);
    double pen = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = p.bidi ? static_cast<std::size_t>(order[k]) : k;
        const bool cutMark = i >= shown;
        const TextUnit& u = unit(i);
        for (const ShapedGlyph& g : u.glyphs) {
            const std::size_t cluster = cutMark ? cut : p.offset + g.cluster;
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
    if (text.empty())
        return;

    std::vector<ShapedParagraph> paragraphs;
    for (std::size_t start = 0;;) {
        std::size_t newline = text.find('\n', start);
        paragraphs.push_back(shapeParagraph(text.substr(start, newline - start), face, size, fallbackFaces_));
        paragraphs.back().offset = start;
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    std::vector<LineRange> ranges;
    for (const ShapedParagraph& p : paragraphs)
        breakParagraph(p, options_.maxWidth, ranges);

    std::optional<std::size_t> truncatedLine;
    if (options_.numberOfLines > 0 && ranges.size() > static_cast<std::size_t>(options_.numberOfLines)) {
        ranges.resize(static_cast<std::size_t>(options_.numberOfLines));
        // The last visible line carries on to the end of its paragraph, cut to fit with the ellipsis.
        ranges.back().end = ranges.back().paragraph->units.size();
        truncatedLine = ranges.size() - 1;
        truncated_ = true;
    }

    ShapedParagraph ellipsis = shapeParagraph("\u2026", face, size, fallbackFaces_);
    bool missing = ellipsis.units.empty();
    for (const TextUnit& u : ellipsis.units)
        for (const ShapedGlyph& g : u.glyphs)
            missing = missing || g.glyphIndex == 0;
    if (missing)
        ellipsis = shapeParagraph("...", face, size, fallbackFaces_);
    const double ellipsisWidth = visibleWidth(ellipsis.units, 0, ellipsis.units.size());

    const double lineHeight = font_->lineHeight();
    const double ascender = font_->ascender();
    double widest = 0;
    for (std::size_t li = 0; li < ranges.size(); ++li) {
        const LineRange& r = ranges[li];
        const auto& units = r.paragraph->units;
        std::size_t end = trimmedEnd(units, r.begin, r.end);
        bool addEllipsis = truncatedLine && *truncatedLine == li;
        if (addEllipsis && options_.maxWidth > 0) {
            std::size_t fit = r.begin;
            double width = 0;
            while (fit < end &&
                   width + units[fit].advance + ellipsisWidth <= options_.maxWidth + widthTolerance)
                width += units[fit++].advance;
            end = trimmedEnd(units, r.begin, fit);
        }
        TextLine line;
        line.rect.origin.y = static_cast<double>(li) * lineHeight;
        line.rect.size.height = lineHeight;
        line.baseline = line.rect.origin.y + ascender;
        line.rightToLeft = r.paragraph->baseLevel % 2 == 1;
        const double pen = placeGlyphs(line, *r.paragraph, r.begin, end, addEllipsis ? &ellipsis : nullptr);
        if (end > r.begin)
            line.text =
                r.paragraph->text.substr(units[r.begin].begin, units[end - 1].end - units[r.begin].begin);
        if (addEllipsis)
            line.text += ellipsis.text;
        line.rect.size.width = pen;
        widest = std::max(widest, pen);
        lines_.push_back(std::move(line));
    }

    const double container = options_.maxWidth > 0 ? options_.maxWidth : widest;
    double minX = 0, maxX = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        TextLine& line = lines_[i];
        const double offset = alignmentOffset(options_.alignment, line, container);
        line.rect.origin.x = offset;
        for (PositionedGlyph& g : line.glyphs)
            g.position.x += offset;
        minX = i == 0 ? offset : std::min(minX, offset);
        maxX = i == 0 ? offset + line.rect.size.width : std::max(maxX, offset + line.rect.size.width);
    }
    boundingRect_ = Rect(minX, 0, maxX - minX, static_cast<double>(lines_.size()) * lineHeight);
    size_ = {std::ceil(widest - 1e-9), std::ceil(static_cast<double>(lines_.size()) * lineHeight - 1e-9)};
}

double TextLayout::caretXAtEnd() const {
    if (lines_.empty())
        return 0;
    const TextLine& last = lines_.back();
    return last.rightToLeft ? last.rect.minX() : last.rect.maxX();
}

std::vector<GlyphQuad> TextLayout::glyphQuads(GlyphAtlas& atlas, double scale) const {
    std::vector<GlyphQuad> quads;
    if (!(scale > 0))
        return quads;
    const double pixelSize = font_->pointSize() * scale;
    // A full atlas starts over while glyphs are added; then the earlier rects are stale, so begin again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        quads.clear();
        const std::uint64_t generation = atlas.generation();
        for (const TextLine& line : lines_)
            for (const PositionedGlyph& g : line.glyphs) {
                if (!g.face)
                    continue;
                std::optional<AtlasGlyph> glyph = atlas.glyph(*g.face, g.glyphIndex, pixelSize);
                if (!glyph || glyph->rect.width == 0)
                    continue;
                // Snap the pen to whole pixels so glyphs sample the atlas one to one.
                double penX = std::round(g.position.x * scale), baseline = std::round(g.position.y * scale);
                Rect screen((penX + glyph->bearingX) / scale, (baseline - glyph->bearingY) / scale,
                            glyph->rect.width / scale, glyph->rect.height / scale);
                quads.push_back({glyph->rect, screen});
            }
        if (atlas.generation() == generation)
            break;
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
