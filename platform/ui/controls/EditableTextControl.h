#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/controls/TextInput.h"

namespace quorbel::ui {

// What a text field and a text view share: the editor typed into, whether it is being edited, the keys that
// move the caret, select, delete and copy, and the mouse: a click puts the caret, a drag selects, a double
// click selects a word. Each subclass decides how editing begins and ends and whether an edit may happen
// (replace).
class EditableTextControl : public Control, public TextInputClient {
public:
    ~EditableTextControl() override;

    bool isEditing() const { return editing_; }
    bool isFirstResponder() const;
    virtual bool becomeFirstResponder() = 0;
    // Where the caret stands: a byte offset in the text.
    std::size_t caretOffset() const { return editor_->caret(); }
    // The selected bytes (empty at the caret).
    TextRange selectedRange() const { return editor_->selectedRange(); }

    void deleteBackward() override;
    void deleteForward() override;
    void deleteWordBackward() override;
    void deleteWordForward() override;
    void moveCaret(CaretMove move, bool extendSelection) override;
    void selectAll() override;
    std::optional<std::string> copyableText() const override;
    void deleteSelection() override;
    void moveFocus(bool forward) override;
    void paste(const std::string& utf8) override { insertText(utf8); }

    // One that leaves the window (its screen pushed over, popped or dismissed) gives up the keyboard.
    void didMoveToWindow() override;
    // A click puts the caret at the character boundary nearest to it, in the text as it was shown; a drag
    // selects from where it went down (starting to edit if needed); a double click selects the word under it;
    // a click with Shift held, while editing, extends the selection from its anchor to where it lands.
    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event* event) override;

protected:
    EditableTextControl(Rect frame, bool wraps);
    virtual void replace(TextRange range, const std::string& replacement) = 0;
    // Shows what changed after editing began or ended or the text changed.
    virtual void refresh() = 0;
    // Editing began from the keyboard (Tab).
    virtual void didBeginEditingFromKeyboard() {}
    // Removes `range` if the subclass allows, and the selection (when there is one) instead.
    void deleteRange(std::optional<TextRange> range);
    // Starts editing from a press at `offset` of the text.
    bool beginEditingAt(std::size_t offset);

    std::shared_ptr<TextEditor> editor_;
    bool editing_ = false;

private:
    // What the press being tracked does.
    enum class Press { place, drag, word };
    Press press_ = Press::place;
    Point pressPoint_;
    std::size_t pressOffset_ = 0;
};

} // namespace quorbel::ui
