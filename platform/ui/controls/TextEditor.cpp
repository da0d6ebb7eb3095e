#include "platform/ui/controls/TextEditor.h"

#include <algorithm>
#include <map>

#include "platform/foundation/UTF8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextCaret.h"

namespace quorbel::ui {

namespace {

constexpr double kCaretWidth = 2;
// Room beside the text for the caret, which is drawn a point away from its place.
constexpr double kCaretRoom = 1 + kCaretWidth;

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
    caret_ = text_.size();
    invalidateLayout();
    scrollToStart();
}

void TextEditor::setCaret(std::size_t offset) {
    caret_ = boundaryAtOrBefore(geometry().boundaries(), std::min(offset, text_.size()));
    setNeedsDisplay();
    scrollToCaret();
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
    caret_ = range.location + replacement.size();
    invalidateLayout();
    scrollToCaret();
}

void TextEditor::moveCaret(CaretMove move) {
    const TextCaret& g = geometry();
    const std::size_t line = g.lineOf(caret_);
    switch (move) {
    case CaretMove::left:
    case CaretMove::right: {
        const bool forward = (move == CaretMove::right) != g.lineIsRightToLeft(line);
        caret_ = forward ? nextBoundary(g.boundaries(), caret_) : previousBoundary(g.boundaries(), caret_);
        break;
    }
    case CaretMove::home:
        caret_ = g.lineStart(line);
        break;
    case CaretMove::end:
        caret_ = g.lineEnd(line);
        break;
    case CaretMove::up:
    case CaretMove::down: {
        if (!wraps_)
            return;
        const double x = g.place(caret_).x;
        if (move == CaretMove::up)
            caret_ = line == 0 ? 0 : g.offsetAt(line - 1, x);
        else
            caret_ = line + 1 >= g.lineCount() ? text_.size() : g.offsetAt(line + 1, x);
        break;
    }
    }
    setNeedsDisplay();
    scrollToCaret();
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
    if (!text_.empty())
        canvas.drawText(layout(), {b.origin.x + offset_.x, b.origin.y + offset_.y}, textColor_);
    if (showsCaret_)
        canvas.fillRoundedRect(caretRect(), 1, tintColor());
}

} // namespace quorbel::ui
