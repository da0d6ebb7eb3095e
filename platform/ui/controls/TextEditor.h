#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/TextCaret.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {

class Font;

// A byte range of UTF-8 text.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

// Text as an editor takes it in: invalid UTF-8 becomes U+FFFD, control characters other than tabs and line
// breaks are dropped, and each line break (CR LF, CR or LF) becomes a newline; in one line, line breaks and
// tabs become spaces.
std::string editableText(std::string_view utf8, bool oneLine);

// The text being edited, its caret and how far it is scrolled, shared by the one-line field (laid out on
// one line of any length and scrolled sideways) and the multi-line text view (wrapped at its width and
// scrolled down). It lays its text out itself and draws it with the caret, clipped to its bounds, scrolled
// so the caret shows. Its owner decides whether an edit happens and asks it for the range an edit covers.
//
// Only a window of the text is laid out: what the bounds show and about as much again on every side,
// around the caret (or what a wheel scrolled to). Typing, deleting and moving the caret cost work bounded
// by that window, not by the text's length; the window moves with the caret, keeping on screen what was
// there. A window starts and ends at the edges of characters a person sees (a letter with all its marks),
// and one that starts inside a paragraph keeps that paragraph's direction and open embeddings.
class TextEditor : public View {
public:
    static std::shared_ptr<TextEditor> make(bool wraps);
    ~TextEditor() override;

    const std::string& text() const { return text_; }
    // The caret goes to the end.
    void setText(std::string text);
    std::size_t caret() const { return caret_; }
    // At the character boundary at or before `offset`; no selection is left.
    void setCaret(std::size_t offset);
    // The selection: the bytes between its anchor (where it was started) and the caret (its moving end),
    // empty when the two meet. Edits, and moves that do not extend it, leave none.
    TextRange selectedRange() const;
    std::size_t selectionAnchor() const { return anchor_; }
    // Both ends at the character boundary at or before them.
    void setSelection(std::size_t anchor, std::size_t caret);
    void selectAll();
    // Where the selection is drawn, in the bounds: per line, a rect for each run of one direction.
    std::vector<Rect> selectionRects() const;
    std::shared_ptr<const Font> font() const { return font_; }
    void setFont(std::shared_ptr<const Font> font);
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    void setShowsCaret(bool shows);
    // Room above and below wrapped text when it is scrolled to either end; lines scroll through it.
    void setVerticalMargin(double margin);

    // The character before and after the caret, if any.
    std::optional<TextRange> backwardDeletionRange() const;
    std::optional<TextRange> forwardDeletionRange() const;
    // Replaces `range` (clamped to the text) and puts the caret after the replacement.
    void replace(TextRange range, const std::string& replacement);
    // Moves the caret, and the anchor with it unless the selection is extended. Without extending, Left and
    // Right (and the word moves) from a selection land on its edge on that side. Up and Down keep the x they
    // started from across shorter and empty lines until another move or an edit.
    void moveCaret(CaretMove move, bool extendSelection = false);
    // The place nearest to a point in the bounds. Past the end of a line that wraps inside a word it is the
    // next line's start too: the caret set there right after stays drawn at the end of the line clicked.
    std::size_t offsetAt(Point point) const;
    // Scrolled back so the text's start shows, as when it is not edited.
    void scrollToStart();
    // Scrolled as little as needed for the caret to show.
    void scrollToCaret();

    // Moves the text by `delta` points (positive: what lies further down or right comes into view) within
    // its ends; the caret stays where it is in the text, even out of view. False when it cannot move that
    // way. However far it is asked to go at once, the text fills the bounds after it.
    bool scrollBy(Point delta);

    // The end of the word after `offset` and the start of the word before it, looked for no further than a
    // few hundred bytes away: beyond that, the place in the long word that far.
    std::size_t wordEndAfter(std::size_t offset) const;
    std::size_t wordStartBefore(std::size_t offset) const;

    // Where the caret is drawn (outside the bounds when it is scrolled out of view), and where the laid-out
    // window's origin stands, in the bounds.
    Rect caretRect() const;
    Point contentOffset() const { return offset_; }
    // Bytes [first, second) of the text laid out now, and their layout as drawn (after the bidi context when
    // the window starts inside a paragraph of text with right-to-left characters).
    std::pair<std::size_t, std::size_t> laidOutRange() const;
    const TextLayout& laidOutText() const { return layout(); }
    void setFrame(const Rect& frame) override;

protected:
    explicit TextEditor(bool wraps);
    void drawContent(Canvas& canvas) const override;

private:
    // The bytes [begin, end) of the text laid out, after `mark`: the zero-width controls and marks that give
    // a paragraph cut at the window's start the bidi context it has there (see bidiContextBefore).
    struct Window {
        bool valid = false;
        std::size_t begin = 0, end = 0;
        std::string mark;
    };

    // The lines of the window's layout before an edit that it cannot change: the first `lines`, up to byte
    // `begin` of the text.
    struct KeptLines {
        std::size_t lines = 0;
        std::size_t begin = 0;
        std::unique_ptr<TextLayout> layout;
    };
    std::optional<KeptLines> linesKeptBy(TextRange range) const;
    bool isWordStart(std::size_t offset) const;

    const TextLayout& layout() const;
    const TextCaret& geometry() const;
    void invalidateLayout();
    // The window laid out around `anchor`, which stays where it showed when it was on screen.
    void placeWindow(std::size_t anchor) const;
    void ensureWindow() const;
    // A window around the caret when it stands at an edge of the window other than the text's.
    void keepRoomAroundCaret();
    bool caretInWindow() const;
    // Where the caret is drawn in the window's layout.
    TextCaret::Place caretPlace() const;
    bool windowCoversBounds() const;
    // A place in the text and in the laid-out window.
    std::size_t local(std::size_t offset) const;
    std::size_t global(std::size_t offset) const;
    void reveal(bool fromStart);
    void scrollTo(bool fromStart);
    // Offsets kept within the text's ends where the window holds them.
    double clampedAcross(double tx) const;
    double clampedDown(double ty) const;
    // The laid-out window's lines, at least one.
    double contentHeight() const;
    double lineHeight() const;
    void moveCaretTo(CaretMove move);
    static CaretMove oneLineMove(CaretMove move);
    std::size_t wordReachAfter(std::size_t offset) const;
    std::size_t wordReachBefore(std::size_t offset) const;
    std::size_t wordMoveTarget(bool forward) const;
    void movePage(bool down);
    // Moves the text `along` its direction of scrolling; how far it went, as drawn.
    double scrollAlong(double along);
    // An offset along the direction of scrolling at which the window covers the bounds on its sides that are
    // not ends of the text.
    double withinWindow(double offset) const;
    std::size_t selectionEdge(CaretMove move) const;

    bool wraps_;
    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::optional<double> goalX_; // of consecutive Up and Down moves
    std::shared_ptr<const Font> font_;
    double spaceWidth_ = 0; // of font_, measured when it is set
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::natural;
    bool showsCaret_ = true;
    double verticalMargin_ = 0;
    bool caretAtLineEnd_ = false; // at the end of a line that wraps inside a word, not the next one's start
    mutable std::optional<TextCaret::Hit> lastHit_;
    bool mayHoldRightToLeft_ = false; // the text once held a right-to-left character
    mutable Point offset_;
    mutable Window window_;
    mutable std::size_t windowBytes_ = 0; // as placed
    mutable std::unique_ptr<TextLayout> layout_;
    mutable std::optional<KeptLines> kept_; // for the next layout
    mutable std::unique_ptr<TextCaret> geometry_;
    mutable double layoutWidth_ = -1;
};

} // namespace quorbel::ui
