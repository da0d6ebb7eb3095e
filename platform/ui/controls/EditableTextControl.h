#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/controls/TextInput.h"

namespace quorbel::ui {

// What a text field and a text view share: the editor typed into, whether it is being edited, and the keys
// that move the caret or delete at it. Each subclass decides how editing begins and ends and whether an edit
// may happen (replace).
class EditableTextControl : public Control, public TextInputClient {
public:
    ~EditableTextControl() override;

    bool isEditing() const { return editing_; }
    bool isFirstResponder() const;
    virtual bool becomeFirstResponder() = 0;
    // Where the caret stands: a byte offset in the text.
    std::size_t caretOffset() const { return editor_->caret(); }

    void deleteBackward() override;
    void deleteForward() override;
    void moveCaret(CaretMove move) override;
    void paste(const std::string& utf8) override { insertText(utf8); }

    // One that leaves the window (its screen pushed over, popped or dismissed) gives up the keyboard.
    void didMoveToWindow() override;
    // A click puts the caret at the character boundary nearest to it, in the text as it was shown.
    void endTracking(const Touch* touch, const Event* event) override;

protected:
    EditableTextControl(Rect frame, bool wraps);
    virtual void replace(TextRange range, const std::string& replacement) = 0;
    // Shows what changed after editing began or ended or the text changed.
    virtual void refresh() = 0;

    std::shared_ptr<TextEditor> editor_;
    bool editing_ = false;
};

} // namespace quorbel::ui
