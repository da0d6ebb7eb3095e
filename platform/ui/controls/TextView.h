#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/controls/TextInput.h"

namespace quorbel::ui {

class Font;
class Label;

// Several lines of editable text in a rounded box: wraps at its width, Return starts a new line, and the
// text scrolls to keep the caret's line in view. A tap makes it first responder and puts the caret where it
// lands; the caret moves as in a text field (see CaretMove), and Up and Down move it between lines. Sends
// editingDidBegin, editingChanged and editingDidEnd.
class TextView : public Control, public TextInputClient {
public:
    static std::shared_ptr<TextView> make(Rect frame = {});
    ~TextView() override;

    const std::string& text() const { return editor_->text(); }
    void setText(std::string text);
    void setPlaceholder(std::string placeholder);
    std::shared_ptr<const Font> font() const { return editor_->font(); }
    void setFont(std::shared_ptr<const Font> font);
    // Where the caret stands (a byte offset) and where it is drawn, in the view's bounds.
    std::size_t caretOffset() const { return editor_->caret(); }
    Rect caretRect() const;

    bool isEditing() const { return editing_; }
    bool isFirstResponder() const;
    bool becomeFirstResponder();
    bool resignFirstResponder() override;

    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void deleteForward() override;
    void moveCaret(CaretMove move) override;
    void paste(const std::string& utf8) override;
    void returnKeyPressed() override;

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    // A text view that leaves the window gives up the keyboard.
    void didMoveToWindow() override;
    void endTracking(const Touch* touch, const Event* event) override;

protected:
    explicit TextView(Rect frame);
    void drawContent(Canvas& canvas) const override;

private:
    void replace(TextRange range, const std::string& replacement);
    void refresh();

    std::shared_ptr<TextEditor> editor_;
    std::shared_ptr<Label> placeholderLabel_;
    bool editing_ = false;
};

} // namespace quorbel::ui
