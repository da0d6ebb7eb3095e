/*
 * Maps byte offsets of a laid-out text to caret positions and back, and turns ranges into
 * selection rectangles. The constructor turns each laid-out line into a Line with its start, limit
 * and content end. It copies the glyphs' clusters and pen x into the shared stops_, and resolves
 * bidi levels once for each paragraph holding right-to-left text. cellsOf lazily builds and
 * caches, per line, one cell per run of glyphs of a cluster, with left and right edges. For lines
 * drawn out of text order it also builds a text-order index. place, hitOnLine and rangeRects work
 * from these cells and from boundaries_, the character boundaries; trailing spaces the layout
 * leaves undrawn are measured with spaceWidth_.
 */
#include "platform/ui/text/TextCaret.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/text/BidiLevels.h"
#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// Glyph clusters are read as byte offsets into text, so the layout must have been made from this
// same text.
TextCaret::TextCaret(const TextLayout& layout, const std::string& text, double spaceWidth)
    : text_(text), spaceWidth_(spaceWidth), boundaries_(characterBoundaries(text)) {
    const auto& laid = layout.lines();
    auto paragraphEnd = [&](std::size_t from) {
        const std::size_t newline = text_.find('\n', from);
        return newline == std::string::npos ? text_.size() : newline;
    };
    // Where each line starts: at its first character drawn, or (a line with nothing drawn is a paragraph of
    // its own: empty or spaces) after the previous line's paragraph.
    std::vector<std::size_t> starts(laid.size());
    for (std::size_t k = 0; k < laid.size(); ++k) {
        if (!laid[k].glyphs.empty()) {
            std::size_t first = std::numeric_limits<std::size_t>::max();
            for (const PositionedGlyph& g : laid[k].glyphs)
                first = std::min<std::size_t>(first, g.cluster);
            // The smallest cluster, not the first glyph's, because in a right-to-left line the
            // first glyph drawn is the last character.
            starts[k] = std::min(first, text_.size());
        } else {
            // For example, in "ab\n\ncd" the empty second line starts at 3, just after the newline
            // that ends the first paragraph.
            starts[k] = k == 0 ? 0 : std::min(paragraphEnd(starts[k - 1]) + 1, text_.size());
        }
    }

    // Lines come in the text's order: a paragraph's levels serve its lines until the next paragraph.
    std::size_t levelsOf = std::numeric_limits<std::size_t>::max(), paragraphLevels = kAllLeftToRight;
    std::size_t paragraphStart = 0;
    lines_.reserve(laid.size());
    for (std::size_t k = 0; k < laid.size(); ++k) {
        const TextLine& source = laid[k];
        Line line;
        line.rect = source.rect;
        line.rightToLeft = source.rightToLeft;
        line.start = starts[k];
        const std::size_t end = paragraphEnd(line.start);
        // A newline between the previous line's start and this one means a new paragraph; such a
        // newline lies before line.start, so line.start - 1 cannot underflow.
        if (k > 0 && text_.find('\n', starts[k - 1]) < line.start)
            paragraphStart = text_.rfind('\n', line.start - 1) + 1;
        // If the next line starts inside this paragraph, this line wraps there and its limit is
        // that start.
        const bool nextInParagraph = k + 1 < laid.size() && starts[k + 1] <= end;
        line.limit = nextInParagraph ? std::max(starts[k + 1], line.start) : end;
        line.endsParagraph = !nextInParagraph;

        std::size_t lastCluster = line.start;
        for (const PositionedGlyph& g : source.glyphs)
            lastCluster = std::max<std::size_t>(lastCluster, g.cluster);
        std::size_t contentEnd = line.limit;
        // Trailing spaces and tabs are trimmed. For example, a line "ab  " with limit 4 has
        // contentEnd 2.
        while (contentEnd > line.start && isSpace(text_[contentEnd - 1]))
            --contentEnd;
        if (!source.glyphs.empty())
            contentEnd = std::max(contentEnd, std::min(nextBoundary(boundaries_, lastCluster), line.limit));
        line.contentEnd = contentEnd;

        // Lines of one paragraph reuse its resolved levels; a paragraph is resolved only when its
        // first line is met.
        if (levelsOf != paragraphStart) {
            levelsOf = paragraphStart;
            paragraphLevels = kAllLeftToRight;
            const std::string_view paragraph =
                std::string_view(text_).substr(paragraphStart, end - paragraphStart);
            // Left-to-right paragraphs skip bidi resolution and are marked kAllLeftToRight.
            if (containsRightToLeft(paragraph)) {
                ParagraphLevels levels;
                levels.start = paragraphStart;
                levels.characters = decodeCharacters(std::string(paragraph));
                levels.levels = resolveBidiLevels(levels.characters).levels;
                paragraphLevels = levels_.size();
                levels_.push_back(std::move(levels));
            }
        }
        line.levels = paragraphLevels;
        line.firstStop = stops_.size();
        line.stopCount = source.glyphs.size();
        for (const PositionedGlyph& g : source.glyphs)
            stops_.push_back({g.cluster, g.position.x});
        lines_.push_back(std::move(line));
    }
}

bool TextCaret::ParagraphLevels::rightToLeft(std::size_t offset) const {
    // Finds the last character starting at or before the offset. For example, with characters at
    // 0, 2 and 4 relative to start, offset start + 3 picks index 1.
    auto it = std::upper_bound(characters.begin(), characters.end(), offset - start,
                               [](std::size_t o, const Character& c) { return o < c.offset; });
    // An offset before the first character falls back to index 0.
    const auto index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - characters.begin() - 1));
    return index < levels.size() && levels[index] % 2 == 1;
}

const std::vector<TextCaret::Cell>& TextCaret::cellsOf(const Line& line) const {
    if (line.cells)
        return *line.cells;
    std::vector<Cell>& cells = line.cells.emplace();
    // Cells from runs of glyphs of one cluster. The pen stands at the first glyph of a left-to-right
    // cluster and at the last of a right-to-left one (its marks come first); marks may be offset.
    const Stop* glyphs = stops_.data() + line.firstStop;
    const std::size_t count = line.stopCount;
    cells.reserve(count);
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i;
        // Only adjacent glyphs merge, so a cluster drawn in two separate places yields two cells.
        while (j < count && glyphs[j].cluster == glyphs[i].cluster)
            ++j;
        Cell cell;
        cell.begin = glyphs[i].cluster;
        cell.rightToLeft = line.levels != kAllLeftToRight && levels_[line.levels].rightToLeft(cell.begin);
        // The pen x of the glyph that stands at the cluster's left.
        cell.left = (cell.rightToLeft ? glyphs[j - 1] : glyphs[i]).x;
        cells.push_back(cell);
        i = j;
    }
    std::vector<std::size_t> clusters;
    clusters.reserve(cells.size());
    for (const Cell& cell : cells)
        clusters.push_back(cell.begin);
    // Cells are in drawing order. Where a bidi line puts their clusters out of text order, byBegin
    // lists the cells by begin, and stable_sort keeps equal begins in drawing order.
    if (!std::is_sorted(clusters.begin(), clusters.end())) {
        std::sort(clusters.begin(), clusters.end());
        line.byBegin.resize(cells.size());
        for (std::uint32_t i = 0; i < cells.size(); ++i)
            line.byBegin[i] = i;
        std::stable_sort(line.byBegin.begin(), line.byBegin.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return cells[a].begin < cells[b].begin; });
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Cell& cell = cells[i];
        auto next = std::upper_bound(clusters.begin(), clusters.end(), cell.begin);
        // A cell ends at the next larger cluster, and the last at contentEnd. For example,
        // clusters 0, 2 and 5 with contentEnd 7 give ends 2, 5 and 7.
        cell.end = next == clusters.end() ? std::max(line.contentEnd, cell.begin) : *next;
        // The first cell starts at the line's left, and later lefts are clamped to be
        // non-decreasing and inside the line, so no cell has a negative width.
        cell.left = i == 0 ? line.rect.minX() : std::clamp(cell.left, cells[i - 1].left, line.rect.maxX());
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i].right = i + 1 < cells.size() ? cells[i + 1].left : line.rect.maxX();
    return cells;
}

std::size_t TextCaret::trailingSpaces(const Line& line) const {
    // Only a paragraph's last line counts its trailing spaces; on a wrapped line they count as
    // none.
    return line.endsParagraph ? line.limit - line.contentEnd : 0;
}

double TextCaret::endEdge(const Line& line) const {
    return line.rightToLeft ? line.rect.minX() : line.rect.maxX();
}

Rect TextCaret::lineRect(std::size_t index) const {
    if (index >= lines_.size())
        return {};
    const Line& line = lines_[index];
    Rect r = line.rect;
    // The rect is widened toward its end edge, leftward for right-to-left lines. For example, 3
    // spaces at width 4 add 12.
    const double spaces = static_cast<double>(trailingSpaces(line)) * spaceWidth_;
    r.size.width += spaces;
    if (line.rightToLeft)
        r.origin.x -= spaces;
    return r;
}

bool TextCaret::lineIsRightToLeft(std::size_t line) const {
    return line < lines_.size() && lines_[line].rightToLeft;
}

std::size_t TextCaret::lineStart(std::size_t line) const {
    return line < lines_.size() ? lines_[line].start : 0;
}

std::size_t TextCaret::lineEnd(std::size_t line) const {
    if (line >= lines_.size())
        return text_.size();
    // A paragraph's last line reaches its newline, trailing spaces included; a wrapped line ends
    // at its content.
    return lines_[line].endsParagraph ? lines_[line].limit : lines_[line].contentEnd;
}

double TextCaret::minX() const {
    // With no lines the extent is 0.
    double x = lines_.empty() ? 0 : std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        x = std::min(x, lineRect(i).minX());
    return x;
}

double TextCaret::maxX() const {
    double x = lines_.empty() ? 0 : std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        x = std::max(x, lineRect(i).maxX());
    return x;
}

std::size_t TextCaret::lineOf(std::size_t offset) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                               [](std::size_t o, const Line& line) { return o < line.start; });
    return it == lines_.begin() ? 0 : static_cast<std::size_t>(it - lines_.begin() - 1);
}

double TextCaret::x(const Line&, const Cell& cell, std::size_t offset) const {
    // Characters that share a cluster (a ligature) share its width evenly.
    auto first = std::upper_bound(boundaries_.begin(), boundaries_.end(), cell.begin);
    auto last = std::lower_bound(boundaries_.begin(), boundaries_.end(), cell.end);
    const auto count = std::max<std::ptrdiff_t>(1, last - first + 1);
    const auto before = std::upper_bound(boundaries_.begin(), boundaries_.end(), offset) - first;
    const double fraction = std::clamp(static_cast<double>(before) / static_cast<double>(count), 0.0, 1.0);
    const double width = cell.right - cell.left;
    // Right-to-left cells are measured from their right edge.
    return cell.rightToLeft ? cell.right - fraction * width : cell.left + fraction * width;
}

const TextCaret::Cell* TextCaret::cellBefore(const Line& line, std::size_t offset) const {
    const std::vector<Cell>& cells = cellsOf(line);
    // Reads cells in text order through byBegin when that index exists.
    auto beginOf = [&](std::size_t k) { return cells[line.byBegin.empty() ? k : line.byBegin[k]].begin; };
    // The first in the text's order that starts at or after `offset`.
    std::size_t low = 0, high = cells.size();
    // A binary search for the first cell, in text order, whose begin is not below offset.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (beginOf(mid) < offset)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0)
        return nullptr;
    // Of cells drawing one cluster in several places, the first drawn.
    std::size_t k = low - 1;
    // Steps back to the first of the cells with an equal begin, which stable_sort left as the
    // first drawn.
    while (k > 0 && beginOf(k - 1) == beginOf(k))
        --k;
    return &cells[line.byBegin.empty() ? k : line.byBegin[k]];
}

const TextCaret::Cell* TextCaret::cellAt(const Line& line, std::size_t offset) const {
    // Passing offset + 1 returns the cell starting at or before offset; only an exact start
    // counts.
    const Cell* before = cellBefore(line, offset + 1);
    return before && before->begin == offset ? before : nullptr;
}

TextCaret::Place TextCaret::place(std::size_t offset) const {
    if (lines_.empty())
        return {};
    const std::size_t index = lineOf(offset);
    const Line& line = lines_[index];
    // At or past the content end, the caret goes beyond the end edge by the trailing spaces before
    // it. For example, with contentEnd 5, limit 8 and offset 7, it sits 2 space widths past the
    // edge.
    if (offset > line.contentEnd || (offset == line.contentEnd && line.stopCount == 0)) {
        const std::size_t spaces =
            std::min(std::min(offset, line.limit) - line.contentEnd, trailingSpaces(line));
        const double shift = static_cast<double>(spaces) * spaceWidth_;
        return {index, line.rightToLeft ? endEdge(line) - shift : endEdge(line) + shift};
    }
    if (offset > line.start) {
        // After the character before it, at its trailing edge in its own direction: where the next one typed
        // appears. Inside a cluster of several characters (a ligature), at their share of its advance.
        if (const Cell* cell = cellBefore(line, offset); cell && offset < cell->end)
            return {index, x(line, *cell, offset)};
        else if (cell && offset == cell->end)
            return {index, cell->rightToLeft ? cell->left : cell->right};
    }
    // At a line's start, before the character after it, at its leading edge.
    if (const Cell* cell = cellAt(line, offset))
        return {index, cell->rightToLeft ? cell->right : cell->left};
    // With no cell at the offset, for example on an empty line, the caret stands at the line's
    // start edge.
    return {index, line.rightToLeft ? line.rect.maxX() : line.rect.minX()};
}

bool TextCaret::wrapsAt(std::size_t index, std::size_t offset) const {
    // At a soft wrap one offset is both the end of this line and the start of the next.
    return index + 1 < lines_.size() && !lines_[index].endsParagraph && lines_[index].contentEnd == offset &&
           lines_[index + 1].start == offset;
}

TextCaret::Place TextCaret::place(std::size_t offset, bool atLineEnd) const {
    const std::size_t index = lineOf(offset);
    // atLineEnd chooses the wrapped line's end edge instead of the next line's start.
    if (atLineEnd && index > 0 && wrapsAt(index - 1, offset))
        return {index - 1, endEdge(lines_[index - 1])};
    return place(offset);
}

std::size_t TextCaret::offsetAt(std::size_t index, double px) const {
    return hitOnLine(index, px).offset;
}

TextCaret::Hit TextCaret::hitOnLine(std::size_t index, double px) const {
    if (lines_.empty())
        return {};
    // An index past the last line is clamped to the last line.
    index = std::min(index, lines_.size() - 1);
    const Line& line = lines_[index];
    const bool pastEnd = line.rightToLeft ? px < line.rect.minX() : px > line.rect.maxX();
    const std::vector<Cell>& cells = cellsOf(line);
    if (cells.empty() || pastEnd) {
        // Past a line that wraps inside a word, the end of that line, which is where the next one starts.
        if (!line.endsParagraph || spaceWidth_ <= 0)
            return {line.contentEnd, wrapsAt(index, line.contentEnd)};
        const double distance = line.rightToLeft ? line.rect.minX() - px : px - line.rect.maxX();
        // Rounded to the nearest whole space and capped at the trailing spaces. For example, 10 px
        // at width 4 gives round(2.5) = 3.
        const double spaces = std::max(0.0, std::round(distance / spaceWidth_));
        return {line.contentEnd + std::min(static_cast<std::size_t>(spaces), trailingSpaces(line)), false};
    }
    std::size_t hit = 0;
    // hit is the first cell whose right edge is past px, or the last cell.
    while (hit + 1 < cells.size() && cells[hit].right <= px)
        ++hit;
    // The places of the cell under the point and its neighbours, nearest by where each caret is drawn (at a
    // change of direction one edge can belong to a place drawn elsewhere).
    Hit best{line.start, false};
    double bestDistance = std::numeric_limits<double>::max();
    // The cell hit and one neighbour on each side, within bounds.
    const std::size_t from = hit == 0 ? 0 : hit - 1, to = std::min(hit + 1, cells.size() - 1);
    for (std::size_t c = from; c <= to; ++c) {
        const Cell& cell = cells[c];
        auto b = std::lower_bound(boundaries_.begin(), boundaries_.end(), cell.begin);
        // Every character boundary from the cell's begin through its end is a candidate place.
        for (; b != boundaries_.end() && *b <= cell.end; ++b) {
            const bool atLineEnd = wrapsAt(index, *b);
            const Place p = place(*b, atLineEnd);
            // Places drawn on another line, such as a wrap point shown at the previous line's end,
            // cannot be hit here.
            if (p.line != index)
                continue;
            const double d = std::abs(p.x - px);
            if (d < bestDistance) {
                bestDistance = d;
                best = {*b, atLineEnd};
            }
        }
    }
    return best;
}

std::size_t TextCaret::offsetAt(Point point) const {
    return hitAt(point).offset;
}

TextCaret::Hit TextCaret::hitAt(Point point) const {
    if (lines_.empty())
        return {};
    std::size_t index = 0;
    // Picks the first line whose bottom is below the point; points below every line go to the
    // last.
    while (index + 1 < lines_.size() && lines_[index].rect.maxY() <= point.y)
        ++index;
    return hitOnLine(index, point.x);
}

std::vector<Rect> TextCaret::rangeRects(std::size_t from, std::size_t to) const {
    std::vector<Rect> out;
    if (from >= to)
        return out;
    // Visits lines from the one holding from through every line starting at or before to.
    for (std::size_t index = lineOf(from); index < lines_.size() && lines_[index].start <= to; ++index) {
        const Line& line = lines_[index];
        const double top = line.rect.minY(), height = line.rect.size.height;
        std::vector<std::pair<double, double>> spans; // left to right
        for (const Cell& cell : cellsOf(line)) {
            // The range clipped to this cell; cells outside it are skipped.
            const std::size_t a = std::max(from, cell.begin), b = std::min(to, cell.end);
            if (a >= b)
                continue;
            const double xa = x(line, cell, a), xb = x(line, cell, b);
            spans.emplace_back(std::min(xa, xb), std::max(xa, xb));
        }
        // The spaces the layout left out at the end, and the line break after a paragraph.
        const double direction = line.rightToLeft ? -1 : 1;
        auto spacesTo = [&](std::size_t offset) {
            // Counts trailing spaces from the content end up to offset, capped at the line's limit
            // and at the spaces counted for the line.
            const std::size_t spaces = std::min(
                std::min(offset, line.limit) - std::min(offset, line.contentEnd), trailingSpaces(line));
            return endEdge(line) + direction * static_cast<double>(spaces) * spaceWidth_;
        };
        const double afterEnd = spacesTo(from);
        double beyond = spacesTo(to);
        // A selection running past a paragraph's newline adds one space width for the line break,
        // except on the last line.
        if (line.endsParagraph && to > line.limit && index + 1 < lines_.size())
            beyond += direction * spaceWidth_;
        if (to > line.contentEnd && beyond != afterEnd)
            spans.emplace_back(std::min(afterEnd, beyond), std::max(afterEnd, beyond));
        std::sort(spans.begin(), spans.end());
        for (const auto& [left, right] : spans) {
            // Spans on the same line that touch within half a pixel merge into one rect.
            if (!out.empty() && out.back().minY() == top && std::abs(out.back().maxX() - left) < 0.5)
                out.back().size.width = std::max(out.back().size.width, right - out.back().minX());
            else
                out.push_back({left, top, right - left, height});
        }
    }
    return out;
}

} // namespace quorbel::ui
