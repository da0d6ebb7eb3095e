#include "platform/ui/controls/TextEditor.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/foundation/UTF8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/text/BidiContext.h"
#include "platform/ui/text/BidiLevels.h"
#include "platform/ui/text/CharacterBoundaries.h"
#include "platform/ui/text/DisplayText.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextCaret.h"
#include "platform/ui/text/TextReach.h"
#include "platform/ui/text/WordBoundaries.h"

namespace quorbel::ui {

namespace {

constexpr double kCaretWidth = 2;
// How far the caret reaches past its place into the character after it: less than a letter's side bearing,
// so that it never covers a narrow letter ("l", "i") standing there.
constexpr double kCaretLead = 0.5;
// Room beside the text for the caret.
constexpr double kCaretRoom = kCaretWidth;
// Bytes the caret keeps from an edge of the window that is not an end of the text.
constexpr std::size_t kCaretRoomBytes = 16;
// Lines laid out beyond what the bounds show, above and below.
constexpr double kSpareLines = 2;
// Windows re-placed after re-placing one failed to cover the bounds (a wheel turned far at once).
constexpr int kMaxPlacements = 16;
// How far a word move looks for the word's end (or start): a longer word is crossed that far a press at most.
constexpr std::size_t kWordReachBytes = 256;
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
        if (c == '\t' && oneLine) {
            out += ' ';
            ++i;
            continue;
        }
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
    kept_.reset();
    setNeedsDisplay();
}

bool TextEditor::isWordStart(std::size_t offset) const {
    return offset == 0 || text_[offset - 1] == ' ' || text_[offset - 1] == '\n';
}

// Greedy breaking makes a line from its start and the first word of the next line (whether it fits): the
// lines before line k stay as they are when line k starts a word and the edit leaves its first word alone.
// Text with right-to-left characters, whose levels depend on the whole paragraph, is laid out again whole.
std::optional<TextEditor::KeptLines> TextEditor::linesKeptBy(TextRange range) const {
    if (!wraps_ || mayHoldRightToLeft_ || !layout_ || !geometry_ || !window_.valid || !window_.mark.empty() ||
        layoutWidth_ != bounds().size.width || range.location < window_.begin ||
        range.location + range.length > window_.end)
        return std::nullopt;
    const TextCaret& g = *geometry_;
    std::size_t k = g.lineOf(local(range.location));
    for (k = k > 0 ? k - 1 : 0; k > 0; --k) {
        const std::size_t start = global(g.lineStart(k));
        const std::size_t firstWordEnd = text_.find_first_of(" \n", start);
        if (isWordStart(start) && firstWordEnd < range.location)
            break;
    }
    if (k == 0)
        return std::nullopt;
    return KeptLines{k, global(g.lineStart(k)), nullptr};
}

std::size_t TextEditor::local(std::size_t offset) const {
    return std::clamp(offset, window_.begin, window_.end) - window_.begin + window_.mark.size();
}

std::size_t TextEditor::global(std::size_t offset) const {
    const std::size_t mark = window_.mark.size();
    return std::min(window_.begin + (offset > mark ? offset - mark : 0), window_.end);
}

std::pair<std::size_t, std::size_t> TextEditor::laidOutRange() const {
    ensureWindow();
    return {window_.begin, window_.end};
}

void TextEditor::ensureWindow() const {
    if (!window_.valid)
        placeWindow(caret_);
}

void TextEditor::placeWindow(std::size_t anchor) const {
    anchor = characterStartAtOrBefore(text_, anchor);
    // Where the anchor shows now, to keep it there.
    std::optional<Point> shown;
    if (layout_ && geometry_ && window_.valid && anchor >= window_.begin && anchor <= window_.end) {
        const TextCaret::Place p = geometry_->place(local(anchor));
        shown = Point{offset_.x + p.x, offset_.y + geometry_->lineRect(p.line).minY()};
    }
    const std::shared_ptr<FontFace>& face = font_->face();
    std::size_t begin = 0, end = text_.size();
    if (face) {
        const double size = font_->pointSize();
        const double w = std::max(bounds().size.width, size);
        const double h = std::max(bounds().size.height, lineHeight());
        TextReach reach;
        reach.extent = wraps_ ? (std::ceil(h / lineHeight()) + kSpareLines) * w : w + 2 * size;
        reach.lineWidth = wraps_ ? w : 0;
        // As many characters as the narrowest common ones (a quarter of an em) fill, each with its marks.
        reach.maxCharacters =
            (static_cast<std::size_t>(std::ceil(reach.extent / (0.25 * size))) + 16) * (maxCombiningRun + 1);
        begin = reachBackward(text_, anchor, *face, size, reach);
        end = reachForward(text_, anchor, *face, size, reach);
    }
    if (wraps_ && begin > 0 && text_[begin - 1] != '\n') {
        // Lines already laid out keep their breaks: the window starts where one of them does, else at a word.
        if (layout_ && geometry_ && window_.valid && begin >= window_.begin && begin <= window_.end) {
            std::size_t start = window_.begin;
            for (std::size_t i = 0; i < geometry_->lineCount(); ++i) {
                const std::size_t lineStart = global(geometry_->lineStart(i));
                if (lineStart > begin)
                    break;
                start = lineStart;
            }
            begin = start;
        } else if (const std::size_t space = text_.find_last_of(" \n", begin - 1);
                   space != std::string::npos && begin - space <= kCaretRoomBytes * 4) {
            begin = space + 1;
        }
    }
    begin = characterBoundaryAtOrBefore(text_, begin);
    std::string mark;
    if (mayHoldRightToLeft_ && begin > 0 && text_[begin - 1] != '\n') {
        const std::size_t newline = text_.rfind('\n', begin - 1);
        mark = bidiContextBefore(text_, newline == std::string::npos ? 0 : newline + 1, begin);
    }
    window_ = {true, begin, end, std::move(mark)};
    windowBytes_ = end - begin;
    layout_.reset();
    geometry_.reset();
    kept_.reset();
    layout();
    if (shown) {
        const TextCaret::Place p = geometry_->place(local(anchor));
        if (wraps_)
            offset_.y = shown->y - geometry_->lineRect(p.line).minY();
        else
            offset_.x = shown->x - p.x;
    }
}

const TextLayout& TextEditor::layout() const {
    ensureWindow();
    const double width = wraps_ ? bounds().size.width : 0;
    if (!layout_ || !geometry_ || width != layoutWidth_) {
        const std::string shown = window_.mark + text_.substr(window_.begin, window_.end - window_.begin);
        const TextLayout::Options options{width, alignment_, 0};
        if (kept_ && kept_->layout && width == layoutWidth_) {
            // The lines an edit left alone are kept; the rest of the window is laid out below them.
            const std::size_t from = local(kept_->begin);
            layout_ = std::make_unique<TextLayout>(std::move(*kept_->layout), kept_->lines,
                                                   TextLayout(shown.substr(from), font_, options), from);
        } else {
            layout_ = std::make_unique<TextLayout>(shown, font_, options);
        }
        kept_.reset();
        geometry_ = std::make_unique<TextCaret>(*layout_, shown, spaceWidth_);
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

bool TextEditor::caretInWindow() const {
    return window_.valid && caret_ >= window_.begin && caret_ <= window_.end;
}

void TextEditor::keepRoomAroundCaret() {
    if (!caretInWindow()) {
        placeWindow(caret_);
        return;
    }
    const bool moreBefore = window_.begin > 0, moreAfter = window_.end < text_.size();
    bool tight = (moreBefore && caret_ - window_.begin < kCaretRoomBytes) ||
                 (moreAfter && window_.end - caret_ < kCaretRoomBytes);
    if (wraps_ && !tight) {
        const TextCaret& g = geometry();
        const std::size_t line = caretPlace().line;
        tight = (moreBefore && line == 0) || (moreAfter && line + 1 >= g.lineCount());
    }
    if (tight)
        placeWindow(caret_);
}

void TextEditor::setText(std::string text) {
    text_ = std::move(text);
    caret_ = anchor_ = text_.size();
    caretAtLineEnd_ = false;
    goalX_.reset();
    mayHoldRightToLeft_ = containsRightToLeft(text_);
    window_.valid = false;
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
    caret = std::min(caret, text_.size());
    if (!window_.valid || caret < window_.begin || caret > window_.end)
        placeWindow(caret);
    caret_ = global(boundaryAtOrBefore(geometry().boundaries(), local(caret)));
    anchor = std::min(anchor, text_.size());
    anchor_ = anchor >= window_.begin && anchor <= window_.end
                  ? global(boundaryAtOrBefore(geometry().boundaries(), local(anchor)))
                  : characterStartAtOrBefore(text_, anchor);
    // A click past a line that wraps inside a word stays at that line's end.
    caretAtLineEnd_ = lastHit_ && lastHit_->offset == caret_ && lastHit_->atLineEnd;
    lastHit_.reset();
    goalX_.reset();
    setNeedsDisplay();
    scrollToCaret();
}

void TextEditor::selectAll() {
    setSelection(0, text_.size());
}

std::vector<Rect> TextEditor::selectionRects() const {
    const TextRange range = selectedRange();
    const TextCaret& g = geometry();
    // The part of the selection the window holds, which is all that shows.
    const std::size_t from = std::max(range.location, window_.begin);
    const std::size_t to = std::min(range.location + range.length, window_.end);
    if (from >= to)
        return {};
    std::vector<Rect> rects = g.rangeRects(local(from), local(to));
    const Point origin = bounds().origin;
    for (Rect& r : rects)
        r = r.offsetBy(origin.x + offset_.x, origin.y + offset_.y);
    return rects;
}

void TextEditor::setFont(std::shared_ptr<const Font> font) {
    font_ = font ? std::move(font) : Font::systemFont(17);
    spaceWidth_ = spaceWidth(font_);
    window_.valid = false;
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
    std::size_t start = caret_;
    if (caretInWindow() && caret_ > window_.begin)
        start = global(previousBoundary(geometry().boundaries(), local(caret_)));
    if (start >= caret_) // at the window's edge: one character
        start = characterStartAtOrBefore(text_, caret_ - 1);
    return TextRange{start, caret_ - start};
}

std::optional<TextRange> TextEditor::forwardDeletionRange() const {
    if (caret_ >= text_.size())
        return std::nullopt;
    std::size_t end = caret_;
    if (caretInWindow() && caret_ < window_.end)
        end = global(nextBoundary(geometry().boundaries(), local(caret_)));
    if (end <= caret_)
        end = caret_ + foundation::utf8SequenceAt(text_, caret_).length;
    return TextRange{caret_, end - caret_};
}

void TextEditor::replace(TextRange range, const std::string& replacement) {
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    text_.replace(range.location, range.length, replacement);
    std::optional<KeptLines> kept = linesKeptBy(range);
    caret_ = anchor_ = range.location + replacement.size();
    caretAtLineEnd_ = false;
    goalX_.reset();
    mayHoldRightToLeft_ = mayHoldRightToLeft_ || containsRightToLeft(replacement);
    if (kept)
        kept->layout = std::move(layout_);
    // An edit inside the window widens or narrows it; one before it moves what it shows.
    const std::size_t removedEnd = range.location + range.length;
    if (window_.valid && range.location >= window_.begin && removedEnd <= window_.end)
        window_.end = window_.end - range.length + replacement.size();
    else if (window_.valid && range.location < window_.end)
        window_.valid = false;
    invalidateLayout();
    if (kept && window_.valid && kept->begin < window_.end)
        kept_ = std::move(kept);
    // A window grown by typing is laid out again around the caret, where it shows.
    if (window_.valid && window_.end - window_.begin > 2 * windowBytes_ + 4 * kCaretRoomBytes) {
        if (replacement.size() > windowBytes_)
            window_.valid = false; // a paste: the caret goes where scrolling puts it
        else {
            layout(); // where the caret shows, to keep it there
            placeWindow(caret_);
        }
    }
    scrollToCaret();
}

void TextEditor::moveCaret(CaretMove move, bool extendSelection) {
    if (!wraps_)
        move = oneLineMove(move);
    const bool vertical = move == CaretMove::up || move == CaretMove::down || move == CaretMove::pageUp ||
                          move == CaretMove::pageDown;
    keepRoomAroundCaret();
    const bool toEdge = !extendSelection && anchor_ != caret_ &&
                        (move == CaretMove::left || move == CaretMove::right || move == CaretMove::wordLeft ||
                         move == CaretMove::wordRight);
    if (!vertical)
        goalX_.reset();
    if (toEdge) {
        caret_ = selectionEdge(move);
        caretAtLineEnd_ = false;
    } else if (move == CaretMove::pageUp || move == CaretMove::pageDown) {
        movePage(move == CaretMove::pageDown);
    } else {
        moveCaretTo(move);
    }
    if (!extendSelection)
        anchor_ = caret_;
    setNeedsDisplay();
    scrollToCaret();
}

// One line is the text's whole: its ends are the line's, and it is both the first line and the last.
CaretMove TextEditor::oneLineMove(CaretMove move) {
    switch (move) {
    case CaretMove::home:
    case CaretMove::up:
    case CaretMove::pageUp:
        return CaretMove::documentStart;
    case CaretMove::end:
    case CaretMove::down:
    case CaretMove::pageDown:
        return CaretMove::documentEnd;
    default:
        return move;
    }
}

// The reach ends at a character's edge: a word move never stops among a letter's marks, however many.
std::size_t TextEditor::wordReachAfter(std::size_t offset) const {
    return characterBoundaryAtOrAfter(
        text_, std::min(std::min(offset, text_.size()) + kWordReachBytes, text_.size()));
}

std::size_t TextEditor::wordReachBefore(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    return characterBoundaryAtOrBefore(text_, offset > kWordReachBytes ? offset - kWordReachBytes : 0);
}

std::size_t TextEditor::wordEndAfter(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    return nextWordEnd(std::string_view(text_).substr(0, wordReachAfter(offset)), offset);
}

std::size_t TextEditor::wordStartBefore(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const std::size_t from = wordReachBefore(offset);
    return from + previousWordStart(std::string_view(text_).substr(from), offset - from);
}

// In a word that goes on past the reach, the caret goes no further than the window's edge (its room for the
// caret short of it), when that is a move at all: presses in a row lay the text out again every other time
// at most, and back and forth not at all.
std::size_t TextEditor::wordMoveTarget(bool forward) const {
    const std::size_t found = forward ? wordEndAfter(caret_) : wordStartBefore(caret_);
    const bool cut = forward ? found == wordReachAfter(caret_) && found < text_.size()
                             : found == wordReachBefore(caret_) && found > 0;
    if (!cut || !caretInWindow())
        return found;
    if (forward && window_.end < text_.size() && window_.end > caret_ + kCaretRoomBytes) {
        const std::size_t edge = characterBoundaryAtOrBefore(text_, window_.end - kCaretRoomBytes);
        return edge > caret_ ? std::min(found, edge) : found;
    }
    if (!forward && window_.begin > 0 && window_.begin + kCaretRoomBytes < caret_) {
        const std::size_t edge = characterBoundaryAtOrAfter(text_, window_.begin + kCaretRoomBytes);
        return edge < caret_ ? std::max(found, edge) : found;
    }
    return found;
}

// The view scrolls a page and the caret keeps its place in the bounds, at the x Up and Down keep; where an
// end of the text keeps the view from going the whole page, the caret goes the rest, to the last (or
// first) line, and from there to the text's end (or start).
void TextEditor::movePage(bool down) {
    reveal(false);
    const TextCaret::Place p = caretPlace();
    const double x = goalX_.value_or(p.x);
    goalX_ = x;
    const bool wasOnEdgeLine = down ? window_.end == text_.size() && p.line + 1 >= geometry().lineCount()
                                    : window_.begin == 0 && p.line == 0;
    const double page = std::max(lineHeight(), bounds().size.height - lineHeight());
    const double along = down ? page : -page;
    const double shownY = offset_.y + geometry().lineRect(p.line).midY();
    const double y = shownY + along - scrollAlong(along) - offset_.y;
    caretAtLineEnd_ = false;
    const TextCaret& g = geometry();
    const double first = g.lineCount() == 0 ? 0 : g.lineRect(0).midY();
    const double last = g.lineCount() == 0 ? 0 : g.lineRect(g.lineCount() - 1).midY();
    if (wasOnEdgeLine && (down ? y > last : y < first)) {
        caret_ = down ? text_.size() : 0;
        return;
    }
    const TextCaret::Hit hit = g.hitAt({x, std::clamp(y, first, last)});
    caret_ = global(hit.offset);
    caretAtLineEnd_ = hit.atLineEnd;
}

// Left and Right (by character or word) map to reading order by the direction of the caret's line.
void TextEditor::moveCaretTo(CaretMove move) {
    const TextCaret& g = geometry();
    const std::size_t here = local(caret_);
    const TextCaret::Place place = caretPlace();
    const std::size_t line = place.line;
    const bool rightward = move == CaretMove::right || move == CaretMove::wordRight;
    const bool forward = rightward != g.lineIsRightToLeft(line);
    caretAtLineEnd_ = false;
    switch (move) {
    case CaretMove::left:
    case CaretMove::right:
        caret_ =
            global(forward ? nextBoundary(g.boundaries(), here) : previousBoundary(g.boundaries(), here));
        break;
    case CaretMove::wordLeft:
    case CaretMove::wordRight:
        caret_ = wordMoveTarget(forward);
        break;
    case CaretMove::home:
        caret_ = global(g.lineStart(line));
        break;
    case CaretMove::end:
        caret_ = global(g.lineEnd(line));
        caretAtLineEnd_ = g.place(g.lineEnd(line), true).line == line;
        break;
    case CaretMove::documentStart:
        caret_ = 0;
        break;
    case CaretMove::documentEnd:
        caret_ = text_.size();
        break;
    case CaretMove::pageUp:
    case CaretMove::pageDown:
        break;
    case CaretMove::up:
    case CaretMove::down: {
        // Consecutive moves keep the x the first started from.
        const double x = goalX_.value_or(place.x);
        goalX_ = x;
        const bool up = move == CaretMove::up;
        if (up ? line == 0 : line + 1 >= g.lineCount()) {
            caret_ = up ? 0 : text_.size();
            break;
        }
        const TextCaret::Hit hit = g.hitOnLine(up ? line - 1 : line + 1, x);
        caret_ = global(hit.offset);
        caretAtLineEnd_ = hit.atLineEnd;
        break;
    }
    }
}

// The end of the selection on the side a move goes to: by where the two are drawn when both show on one
// line, else by reading order as the move maps to it.
std::size_t TextEditor::selectionEdge(CaretMove move) const {
    const TextCaret& g = geometry();
    const TextRange range = selectedRange();
    const std::size_t start = range.location, end = range.location + range.length;
    const bool leftward = move == CaretMove::left || move == CaretMove::wordLeft;
    if (start >= window_.begin && end <= window_.end) {
        const TextCaret::Place a = g.place(local(start)), b = g.place(local(end));
        if (a.line == b.line && a.x != b.x)
            return (a.x < b.x) == leftward ? start : end;
    }
    const bool forward = !leftward != g.lineIsRightToLeft(caretPlace().line);
    return forward ? end : start;
}

std::size_t TextEditor::offsetAt(Point point) const {
    const Point origin = bounds().origin;
    TextCaret::Hit hit = geometry().hitAt({point.x - origin.x - offset_.x, point.y - origin.y - offset_.y});
    hit.offset = global(hit.offset);
    lastHit_ = hit;
    return hit.offset;
}

TextCaret::Place TextEditor::caretPlace() const {
    return geometry().place(local(caret_), caretAtLineEnd_);
}

void TextEditor::scrollToStart() {
    reveal(true);
}

void TextEditor::scrollToCaret() {
    reveal(false);
}

// The window holds the caret (or the text's start), then scrolls; a window that leaves part of the bounds
// empty though the text goes on there is placed again around the caret.
void TextEditor::reveal(bool fromStart) {
    if (fromStart ? !window_.valid || window_.begin > 0 : !caretInWindow())
        placeWindow(fromStart ? 0 : caret_);
    scrollTo(fromStart);
    if (!windowCoversBounds()) {
        placeWindow(fromStart ? 0 : caret_);
        scrollTo(fromStart);
    }
}

bool TextEditor::windowCoversBounds() const {
    const TextLayout& l = layout();
    const TextCaret& g = *geometry_;
    const double w = bounds().size.width, h = bounds().size.height;
    const bool atStart = window_.begin == 0, atEnd = window_.end == text_.size();
    if (wraps_) {
        const double top = -offset_.y;
        return (atStart || top >= 0) && (atEnd || top + h <= l.size().height);
    }
    const bool rightToLeft = g.lineCount() > 0 && g.lineIsRightToLeft(0);
    const double left = -offset_.x;
    return ((rightToLeft ? atEnd : atStart) || left >= g.minX()) &&
           ((rightToLeft ? atStart : atEnd) || left + w <= g.maxX());
}

void TextEditor::scrollTo(bool fromStart) {
    const TextCaret& g = geometry();
    const double w = bounds().size.width, h = bounds().size.height;
    const bool empty = g.lineCount() == 0;
    const bool caretShown = !fromStart && caretInWindow();
    const TextCaret::Place p = caretShown ? caretPlace() : TextCaret::Place{};
    const bool caretLeftward = !empty && g.lineIsRightToLeft(p.line);
    const double a = caretLeftward ? -kCaretRoom : 0, b = caretLeftward ? 0 : kCaretRoom;
    double tx = 0, ty = 0;

    if (!wraps_) {
        const double minX = g.minX(), maxX = g.maxX(), width = maxX - minX;
        const bool rightToLeft = !empty && g.lineIsRightToLeft(0);
        const bool whole = window_.begin == 0 && window_.end == text_.size();
        const bool fits = whole && width + kCaretRoom <= w;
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
        if (caretShown) {
            if (p.x + tx + a < 0)
                tx = -(p.x + a);
            if (p.x + tx + b > w)
                tx = w - (p.x + b);
        }
        if (!fits)
            tx = clampedAcross(tx);
    }

    const double height = contentHeight();
    if (!wraps_ && height <= h) {
        ty = (h - height) / 2;
    } else {
        // Lines scroll under the margins, and the text rests inside them.
        const double margin = std::min(verticalMargin_, h / 4);
        ty = fromStart ? margin : offset_.y;
        const double top = empty ? 0 : g.lineRect(p.line).minY(), bottom = top + lineHeight();
        if (caretShown) {
            if (top + ty < margin)
                ty = margin - top;
            if (bottom + ty > h - margin)
                ty = h - margin - bottom;
        }
        ty = clampedDown(ty);
    }
    if (tx != offset_.x || ty != offset_.y) {
        offset_ = {tx, ty};
        setNeedsDisplay();
    }
}

double TextEditor::clampedAcross(double tx) const {
    const TextCaret& g = geometry();
    const double w = bounds().size.width;
    const bool rightToLeft = g.lineCount() > 0 && g.lineIsRightToLeft(0);
    const bool atStart = window_.begin == 0, atEnd = window_.end == text_.size();
    // The text's ends rest at the edges, with room for the caret; a window's other ends scroll on.
    if (rightToLeft ? atStart : atEnd)
        tx = std::max(tx, w - g.maxX() - kCaretRoom);
    if (rightToLeft ? atEnd : atStart)
        tx = std::min(tx, kCaretRoom - g.minX());
    return tx;
}

double TextEditor::contentHeight() const {
    const TextCaret& g = geometry();
    return g.lineCount() == 0 ? lineHeight() : g.lineRect(g.lineCount() - 1).maxY();
}

double TextEditor::clampedDown(double ty) const {
    const double h = bounds().size.height;
    const double height = contentHeight();
    const double margin = std::min(verticalMargin_, h / 4);
    if (window_.begin == 0)
        ty = std::min(ty, margin);
    if (window_.end == text_.size())
        ty = std::max(ty, std::min(margin, h - margin - height));
    return ty;
}

bool TextEditor::scrollBy(Point delta) {
    const double along = wraps_ ? delta.y : delta.x;
    return along != 0 && scrollAlong(along) != 0;
}

double TextEditor::scrollAlong(double along) {
    layout();
    const bool fits = !wraps_ && window_.begin == 0 && window_.end == text_.size() &&
                      geometry().maxX() - geometry().minX() + kCaretRoom <= bounds().size.width;
    if (fits || along == 0)
        return 0;
    double& offset = wraps_ ? offset_.y : offset_.x;
    const auto clamped = [this](double o) { return wraps_ ? clampedDown(o) : clampedAcross(o); };
    const double before = offset;
    offset = clamped(offset - along);
    double moved = before - offset;
    // What comes into view is laid out around the middle of the bounds, which stays where it is.
    for (int i = 0; i < kMaxPlacements && !windowCoversBounds(); ++i) {
        const Size size = bounds().size;
        placeWindow(global(geometry().offsetAt({size.width / 2 - offset_.x, size.height / 2 - offset_.y})));
        const double placed = offset;
        offset = clamped(offset);
        moved += placed - offset;
    }
    // Turned further than that at once: the text goes as far as it was laid out, and no part of the bounds
    // is left without it.
    if (!windowCoversBounds()) {
        const double placed = offset;
        offset = withinWindow(offset);
        moved += placed - offset;
    }
    if (moved != 0)
        setNeedsDisplay();
    return moved;
}

double TextEditor::withinWindow(double offset) const {
    const TextCaret& g = geometry();
    const Size size = bounds().size;
    if (wraps_) {
        if (window_.end < text_.size())
            offset = std::max(offset, size.height - layout().size().height);
        if (window_.begin > 0)
            offset = std::min(offset, 0.0);
        return offset;
    }
    const bool rightToLeft = g.lineCount() > 0 && g.lineIsRightToLeft(0);
    if (!(rightToLeft ? window_.begin == 0 : window_.end == text_.size()))
        offset = std::max(offset, size.width - g.maxX());
    if (!(rightToLeft ? window_.end == text_.size() : window_.begin == 0))
        offset = std::min(offset, -g.minX());
    return offset;
}

Rect TextEditor::caretRect() const {
    const Rect b = bounds();
    if (!caretInWindow()) {
        // Scrolled out of view, on the side of the text it stands in.
        const bool before = caret_ < window_.begin;
        if (wraps_)
            return {b.origin.x, before ? b.minY() - lineHeight() - 1 : b.maxY() + 1, kCaretWidth,
                    lineHeight()};
        return {before ? b.minX() - kCaretWidth - 1 : b.maxX() + 1, b.origin.y, kCaretWidth, lineHeight()};
    }
    const TextCaret& g = geometry();
    const TextCaret::Place p = caretPlace();
    const bool empty = g.lineCount() == 0;
    const bool leftward = !empty && g.lineIsRightToLeft(p.line);
    // Over its place, reaching only a little into the next character's side.
    double x = offset_.x + p.x + (leftward ? -kCaretLead : kCaretLead - kCaretWidth);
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
        canvas.drawText(layout(), {b.origin.x + offset_.x, b.origin.y + offset_.y}, textColor_, b);
    if (showsCaret_ && !selects && caretInWindow())
        canvas.fillRoundedRect(caretRect(), 1, tintColor());
}

} // namespace quorbel::ui
