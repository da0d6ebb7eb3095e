#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/controls/TextInput.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {

class Font;
class TextCaret;

// A byte range of UTF-8 text.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

// Text as an editor takes it in: invalid UTF-8 becomes U+FFFD, control characters other than tabs and line
// breaks are dropped, and each line break (CR LF, CR or LF) becomes a newline, or a space in one line.
std::string editableText(std::string_view utf8, bool oneLine);

// The text being edited, its caret and how far it is scrolled, shared by the one-line field (laid out on
// one line of any length and scrolled sideways) and the multi-line text view (wrapped at its width and
// scrolled down). It lays its text out itself and draws it with the caret, clipped to its bounds, scrolled
// so the caret shows. Its owner decides whether an edit happens and asks it for the range an edit covers.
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
    // The place nearest to a point in the bounds.
    std::size_t offsetAt(Point point) const;
    // Scrolled back so the text's start shows, as when it is not edited.
    void scrollToStart();
    // Scrolled as little as needed for the caret to show.
    void scrollToCaret();

    // Where the caret is drawn, and where the layout's origin stands, in the bounds.
    Rect caretRect() const;
    Point contentOffset() const { return offset_; }
    void setFrame(const Rect& frame) override;

protected:
    explicit TextEditor(bool wraps);
    void drawContent(Canvas& canvas) const override;

private:
    const TextLayout& layout() const;
    const TextCaret& geometry() const;
    void invalidateLayout();
    void reveal(bool fromStart);
    double lineHeight() const;
    std::size_t destination(CaretMove move);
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
    Point offset_;
    mutable std::unique_ptr<TextLayout> layout_;
    mutable std::unique_ptr<TextCaret> geometry_;
    mutable double layoutWidth_ = -1;
};

} // namespace quorbel::ui
