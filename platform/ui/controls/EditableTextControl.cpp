/*
 * Implements the keyboard commands and mouse handling shared by editable text controls, on top of
 * a TextEditor that holds the text, caret and selection. Most commands act only while editing_ is
 * set, and every deletion goes through deleteRange and then the subclass's replace. beginTracking
 * classifies a press as place, drag or word. continueTracking turns a place into a drag once the
 * pointer moves kDragDistance, starting editing if needed. endTracking then finishes the drag or,
 * for a click, begins editing and puts the caret.
 */
#include "platform/ui/controls/EditableTextControl.h"

#include <cmath>

#include "platform/ui/Touch.h"
#include "platform/ui/controls/KeyViewLoop.h"
#include "platform/ui/text/WordBoundaries.h"

namespace quorbel::ui {

namespace {
// How far the pointer goes from where it was pressed before the press is a drag.
constexpr double kDragDistance = 3;
} // namespace

EditableTextControl::EditableTextControl(Rect frame, bool wraps)
    : Control(frame), editor_(TextEditor::make(wraps)) {}

EditableTextControl::~EditableTextControl() {
    TextInput::shared().clearIf(this);
}

bool EditableTextControl::isFirstResponder() const {
    return TextInput::shared().firstResponder().get() == this;
}

// An existing selection wins over the passed range, so Backspace with text selected removes the
// selection. An empty range, or none with no selection, removes nothing.
void EditableTextControl::deleteRange(std::optional<TextRange> range) {
    if (!editing_)
        return;
    if (const TextRange selected = editor_->selectedRange(); selected.length > 0)
        range = selected;
    if (range && range->length > 0)
        replace(*range, "");
}

void EditableTextControl::deleteBackward() {
    deleteRange(editor_->backwardDeletionRange());
}

void EditableTextControl::deleteForward() {
    deleteRange(editor_->forwardDeletionRange());
}

// The range runs from the word start up to the caret, e.g. caret 10 and word start 6 remove bytes
// 6 to 9.
void EditableTextControl::deleteWordBackward() {
    const std::size_t caret = editor_->caret();
    const std::size_t start = editor_->wordStartBefore(caret);
    deleteRange(TextRange{start, caret - start});
}

void EditableTextControl::deleteWordForward() {
    const std::size_t caret = editor_->caret();
    deleteRange(TextRange{caret, editor_->wordEndAfter(caret) - caret});
}

void EditableTextControl::moveCaret(CaretMove move, bool extendSelection) {
    if (editing_)
        editor_->moveCaret(move, extendSelection);
}

void EditableTextControl::selectAll() {
    if (editing_)
        editor_->selectAll();
}

// Gives text only while editing with a non-empty selection; otherwise copying has nothing to take.
std::optional<std::string> EditableTextControl::copyableText() const {
    const TextRange range = editor_->selectedRange();
    if (!editing_ || range.length == 0)
        return std::nullopt;
    return editor_->text().substr(range.location, range.length);
}

void EditableTextControl::deleteSelection() {
    deleteRange(std::nullopt);
}

// Nothing happens when there is no other stop. didBeginEditingFromKeyboard runs only if the next
// control accepted first responder.
void EditableTextControl::moveFocus(bool forward) {
    auto next = nextKeyView(*this, forward);
    if (!next || next.get() == this)
        return;
    if (next->becomeFirstResponder())
        next->didBeginEditingFromKeyboard();
}

void EditableTextControl::didMoveToWindow() {
    Control::didMoveToWindow();
    // Acts only when the control has left its window while still first responder.
    if (window() || !isFirstResponder())
        return;
    // Keys must never reach text nobody can see, even where a delegate refuses to end editing.
    if (!resignFirstResponder()) {
        // When resigning is refused, the control is forced out anyway: removed from TextInput,
        // marked not editing and redrawn.
        TextInput::shared().clearIf(this);
        editing_ = false;
        refresh();
    }
}

bool EditableTextControl::beginTracking(const Touch& touch, const Event&) {
    // pressPoint_ is in this control's coordinates because the drag threshold is measured there;
    // offsets come from points in the editor's coordinates.
    pressPoint_ = touch.location(this);
    pressOffset_ = editor_->offsetAt(touch.location(editor_.get()));
    press_ = Press::place;
    // Shift and double click apply only while editing; otherwise every press starts as place.
    // Returning true keeps Control tracking the touch.
    if (touch.withShift() && editing_) {
        // Extends the selection from its anchor, and goes on extending it from there as the pointer moves.
        pressOffset_ = editor_->selectionAnchor();
        editor_->setSelection(pressOffset_, editor_->offsetAt(touch.location(editor_.get())));
        press_ = Press::drag;
    } else if (touch.tapCount() >= 2 && editing_) {
        const WordSpan word = wordAt(editor_->text(), pressOffset_);
        editor_->setSelection(word.begin, word.end);
        press_ = Press::word;
    }
    return true;
}

bool EditableTextControl::beginEditingAt(std::size_t offset) {
    // The caret goes first where the press was, so that editing begins with it in view where it showed.
    if (!editing_)
        editor_->setCaret(offset);
    return becomeFirstResponder();
}

bool EditableTextControl::continueTracking(const Touch& touch, const Event&) {
    const Point at = touch.location(this);
    // E.g. a move from (10,10) to (12,12) is about 2.83 and stays a click; to (12,13) it is about
    // 3.61 and becomes a drag.
    if (press_ == Press::place && std::hypot(at.x - pressPoint_.x, at.y - pressPoint_.y) >= kDragDistance) {
        // If editing cannot begin, the press stays place, so the threshold is tested again on the
        // next move.
        if (!beginEditingAt(pressOffset_))
            return true;
        press_ = Press::drag;
    }
    if (press_ == Press::drag)
        editor_->setSelection(pressOffset_, editor_->offsetAt(touch.location(editor_.get())));
    return true;
}

void EditableTextControl::endTracking(const Touch* touch, const Event*) {
    // A touch-up ends the drag at its final point; without a touch the selection keeps its last
    // update.
    if (press_ == Press::drag && touch)
        editor_->setSelection(pressOffset_, editor_->offsetAt(touch->location(editor_.get())));
    if (press_ != Press::place)
        return;
    // isTouchInside is still valid here because Control calls endTracking before finishTracking; a
    // click released beyond the slop does nothing.
    if (!isTouchInside())
        return;
    const std::size_t offset = touch ? editor_->offsetAt(touch->location(editor_.get())) : pressOffset_;
    if (!beginEditingAt(offset))
        return;
    // Set again because beginEditingAt only puts the caret when editing had not begun; while
    // already editing, this is what moves it.
    editor_->setCaret(offset);
}

} // namespace quorbel::ui
