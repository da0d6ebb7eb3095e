#include "platform/ui/controls/TextEditor.h"

#include <algorithm>
#include <map>

#include "platform/foundation/UTF8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextCaret.h"
#include "platform/ui/text/WordBoundaries.h"

namespace quorbel::ui {

namespace {

constexpr double kCaretWidth = 2;
// Room beside the text for the caret, which is drawn a point away from its place.
constexpr double kCaretRoom = 1 + kCaretWidth;
constexpr double kSelectionAlpha = 0.25;

// The advance of a space, which a layout leaves out at the end of a line.
double spaceWidth(const std::shared_ptr<const Font>& font) {
    const TextLayout spaced("x x", font, {});
    const TextLayout joined("xx", font, {});
    if (spaced.lines().empty() || spaced.lines()[0].glyphs.size() < 3 || joined.lines().empty() ||
        joined.lines()[0].glyphs.size() < 2)
        return font ? font->pointSize() / 3 : 0;
    return spaced.lines()[0].glyphs[2].position.x - joined.lines()[0].glyphs[1].position.x;
}

} // namespace

std::string editableText(std::string_view utf8, bool oneLine) {
    std::string out;
    out.reserve(utf8.size());
    const char lineBreak = oneLine ? ' ' : '\n';
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        if (c == '\r' || c == '\n') {
            out += lineBreak;
            i += c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
            ++i;
            continue;
        }
        if (const foundation::UTF8Sequence sequence = foundation::utf8SequenceAt(utf8, i);
            sequence.wellFormed) {
            out.append(utf8.substr(i, sequence.length));
            i += sequence.length;
        } else {
            out += "\uFFFD";
            ++i;
        }
    }
    return out;
}

std::shared_ptr<TextEditor> TextEditor::make(bool wraps) {
    return std::shared_ptr<TextEditor>(new TextEditor(wraps));
}

TextEditor::TextEditor(bool wraps)
    : wraps_(wraps), font_(Font::systemFont(17)), spaceWidth_(spaceWidth(font_)) {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
}

TextEditor::~TextEditor() = default;

void TextEditor::invalidateLayout() {
    layout_.reset();
    geometry_.reset();
    setNeedsDisplay();
}

const TextLayout& TextEditor::layout() const {
    const double width = wraps_ ? bounds().size.width : 0;
    if (!layout_ || width != layoutWidth_) {
        layout_ = std::make_unique<TextLayout>(text_, font_, TextLayout::Options{width, alignment_, 0});
        geometry_ = std::make_unique<TextCaret>(*layout_, text_, spaceWidth_);
        layoutWidth_ = width;
    }
    return *layout_;
}

const TextCaret& TextEditor::geometry() const {
    layout();
    return *geometry_;
}

double TextEditor::lineHeight() const {
    return font_->lineHeight();
}

void TextEditor::setText(std::string text) {
    text_ = std::move(text);
    caret_ = anchor_ = text_.size();
    goalX_.reset();
    invalidateLayout();
    scrollToStart();
}

void TextEditor::setCaret(std::size_t offset) {
    setSelection(offset, offset);
}

TextRange TextEditor::selectedRange() const {
    const std::size_t from = std::min(anchor_, caret_);
    return {from, std::max(anchor_, caret_) - from};
}

void TextEditor::setSelection(std::size_t anchor, std::size_t caret) {
    const auto& boundaries = geometry().boundaries();
    anchor_ = boundaryAtOrBefore(boundaries, std::min(anchor, text_.size()));
    caret_ = boundaryAtOrBefore(boundaries, std::min(caret, text_.size()));
    goalX_.reset();
    setNeedsDisplay();
    scrollToCaret();
}

void TextEditor::selectAll() {
    setSelection(0, text_.size());
}

std::vector<Rect> TextEditor::selectionRects() const {
    const TextRange range = selectedRange();
    std::vector<Rect> rects = geometry().rangeRects(range.location, range.location + range.length);
    const Point origin = bounds().origin;
    for (Rect& r : rects)
        r = r.offsetBy(origin.x + offset_.x, origin.y + offset_.y);
    return rects;
}

void TextEditor::setFont(std::shared_ptr<const Font> font) {
    font_ = font ? std::move(font) : Font::systemFont(17);
    spaceWidth_ = spaceWidth(font_);
    invalidateLayout();
    scrollToCaret();
}

void TextEditor::setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextEditor::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    invalidateLayout();
    scrollToCaret();
}

void TextEditor::setVerticalMargin(double margin) {
    verticalMargin_ = std::max(0.0, margin);
    scrollToCaret();
}

void TextEditor::setShowsCaret(bool shows) {
    showsCaret_ = shows;
    setNeedsDisplay();
}

void TextEditor::setFrame(const Rect& frame) {
    View::setFrame(frame);
    scrollToCaret();
}

std::optional<TextRange> TextEditor::backwardDeletionRange() const {
    if (caret_ == 0)
        return std::nullopt;
    const std::size_t start = previousBoundary(geometry().boundaries(), caret_);
    return TextRange{start, caret_ - start};
}

std::optional<TextRange> TextEditor::forwardDeletionRange() const {
    if (caret_ >= text_.size())
        return std::nullopt;
    const std::size_t end = nextBoundary(geometry().boundaries(), caret_);
    return TextRange{caret_, end - caret_};
}

void TextEditor::replace(TextRange range, const std::string& replacement) {
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    text_.replace(range.location, range.length, replacement);
    caret_ = anchor_ = range.location + replacement.size();
    goalX_.reset();
    invalidateLayout();
    scrollToCaret();
}

void TextEditor::moveCaret(CaretMove move, bool extendSelection) {
    const bool vertical = move == CaretMove::up || move == CaretMove::down;
    if (vertical && !wraps_)
        return;
    const bool toEdge = !extendSelection && anchor_ != caret_ &&
                        (move == CaretMove::left || move == CaretMove::right || move == CaretMove::wordLeft ||
                         move == CaretMove::wordRight);
    if (!vertical)
        goalX_.reset();
    caret_ = toEdge ? selectionEdge(move) : destination(move);
    if (!extendSelection)
        anchor_ = caret_;
    setNeedsDisplay();
    scrollToCaret();
}

// Where a move takes the caret; Left and Right (by character or word) map to reading order by the direction
// of the caret's line.
std::size_t TextEditor::destination(CaretMove move) {
    const TextCaret& g = geometry();
    const std::size_t line = g.lineOf(caret_);
    const bool rightward = move == CaretMove::right || move == CaretMove::wordRight;
    const bool forward = rightward != g.lineIsRightToLeft(line);
    switch (move) {
    case CaretMove::left:
    case CaretMove::right:
        return forward ? nextBoundary(g.boundaries(), caret_) : previousBoundary(g.boundaries(), caret_);
    case CaretMove::wordLeft:
    case CaretMove::wordRight:
        return boundaryAtOrBefore(g.boundaries(),
                                  forward ? nextWordEnd(text_, caret_) : previousWordStart(text_, caret_));
    case CaretMove::home:
        return g.lineStart(line);
    case CaretMove::end:
        return g.lineEnd(line);
    case CaretMove::documentStart:
        return 0;
    case CaretMove::documentEnd:
        return text_.size();
    case CaretMove::up:
    case CaretMove::down:
        break;
    }
    const double x = goalX_.value_or(g.place(caret_).x);
    goalX_ = x;
    if (move == CaretMove::up)
        return line == 0 ? 0 : g.offsetAt(line - 1, x);
    return line + 1 >= g.lineCount() ? text_.size() : g.offsetAt(line + 1, x);
}

// The end of the selection on the side a move goes to: by where the two are drawn on one line, else by
// reading order as the move maps to it.
std::size_t TextEditor::selectionEdge(CaretMove move) const {
    const TextCaret& g = geometry();
    const TextRange range = selectedRange();
    const std::size_t start = range.location, end = range.location + range.length;
    const bool leftward = move == CaretMove::left || move == CaretMove::wordLeft;
    const TextCaret::Place a = g.place(start), b = g.place(end);
    if (a.line == b.line && a.x != b.x)
        return (a.x < b.x) == leftward ? start : end;
    const bool forward = !leftward != g.lineIsRightToLeft(g.lineOf(caret_));
    return forward ? end : start;
}

std::size_t TextEditor::offsetAt(Point point) const {
    const Point origin = bounds().origin;
    return geometry().offsetAt({point.x - origin.x - offset_.x, point.y - origin.y - offset_.y});
}

void TextEditor::scrollToStart() {
    reveal(true);
}

void TextEditor::scrollToCaret() {
    reveal(false);
}

void TextEditor::reveal(bool fromStart) {
    const TextCaret& g = geometry();
    const double w = bounds().size.width, h = bounds().size.height;
    const bool empty = g.lineCount() == 0;
    const TextCaret::Place p = g.place(caret_);
    const bool caretLeftward = !empty && g.lineIsRightToLeft(p.line);
    const double a = caretLeftward ? -kCaretRoom : 0, b = caretLeftward ? 0 : kCaretRoom;
    double tx = 0, ty = 0;

    if (!wraps_) {
        const double minX = g.minX(), maxX = g.maxX(), width = maxX - minX;
        const bool rightToLeft = !empty && g.lineIsRightToLeft(0);
        const bool fits = width + kCaretRoom <= w;
        if (fits) {
            switch (alignment_) {
            case TextAlignment::right:
                tx = w - maxX;
                break;
            case TextAlignment::center:
                tx = (w - width) / 2 - minX;
                break;
            case TextAlignment::natural:
                tx = rightToLeft ? w - maxX : -minX;
                break;
            case TextAlignment::left:
            case TextAlignment::justified:
                tx = -minX;
                break;
            }
        } else {
            tx = fromStart ? (rightToLeft ? w - maxX : -minX) : offset_.x;
        }
        if (!fromStart) {
            if (p.x + tx + a < 0)
                tx = -(p.x + a);
            if (p.x + tx + b > w)
                tx = w - (p.x + b);
        }
        if (!fits)
            tx = std::clamp(tx, w - maxX - kCaretRoom, kCaretRoom - minX);
    }

    const double height = empty ? lineHeight() : layout().size().height;
    if (!wraps_ && height <= h) {
        ty = (h - height) / 2;
    } else {
        // Lines scroll under the margins, and the text rests inside them.
        const double margin = std::min(verticalMargin_, h / 4);
        ty = fromStart ? margin : offset_.y;
        const double top = empty ? 0 : g.lineRect(p.line).minY(), bottom = top + lineHeight();
        if (!fromStart) {
            if (top + ty < margin)
                ty = margin - top;
            if (bottom + ty > h - margin)
                ty = h - margin - bottom;
        }
        ty = std::clamp(ty, std::min(margin, h - margin - height), margin);
    }
    if (tx != offset_.x || ty != offset_.y) {
        offset_ = {tx, ty};
        setNeedsDisplay();
    }
}

Rect TextEditor::caretRect() const {
    const TextCaret& g = geometry();
    const TextCaret::Place p = g.place(caret_);
    const bool empty = g.lineCount() == 0;
    const bool leftward = !empty && g.lineIsRightToLeft(p.line);
    const Rect b = bounds();
    double x = offset_.x + p.x + (leftward ? -1 - kCaretWidth : 1);
    if (wraps_)
        x = std::clamp(x, 0.0, std::max(0.0, b.size.width - kCaretWidth));
    const double top = empty ? 0 : g.lineRect(p.line).minY();
    return {b.origin.x + x, b.origin.y + offset_.y + top, kCaretWidth, lineHeight()};
}

void TextEditor::drawContent(Canvas& canvas) const {
    const Rect b = bounds();
    const bool selects = showsCaret_ && anchor_ != caret_;
    if (selects)
        for (const Rect& r : selectionRects())
            canvas.fillRoundedRect(r, 0, tintColor().withAlphaComponent(kSelectionAlpha));
    if (!text_.empty())
        canvas.drawText(layout(), {b.origin.x + offset_.x, b.origin.y + offset_.y}, textColor_);
    if (showsCaret_ && !selects)
        canvas.fillRoundedRect(caretRect(), 1, tintColor());
}

} // namespace quorbel::ui
