#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/EditableTextControl.h"

namespace quorbel::ui {

class Font;
class Label;

// Several lines of editable text in a rounded box: wraps at its width, Return starts a new line, and the
// text scrolls to keep the caret's line in view. A tap makes it first responder and puts the caret where it
// lands; the caret moves and selects as in a text field (see TextKeyCommand), Up and Down move it between
// lines, and Tab goes on to the next field rather than typing a tab. Sends
// editingDidBegin, editingChanged and editingDidEnd.
class TextView : public EditableTextControl {
public:
    static std::shared_ptr<TextView> make(Rect frame = {});

    const std::string& text() const { return editor_->text(); }
    void setText(std::string text);
    void setPlaceholder(std::string placeholder);
    std::shared_ptr<const Font> font() const { return editor_->font(); }
    void setFont(std::shared_ptr<const Font> font);
    // Where the caret is drawn, in the view's bounds.
    Rect caretRect() const;

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void insertText(const std::string& utf8) override;
    void returnKeyPressed() override;

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    bool scrollWheel(const WheelEvent& event) override;

protected:
    explicit TextView(Rect frame);
    void drawContent(Canvas& canvas) const override;

    void replace(TextRange range, const std::string& replacement) override;
    void refresh() override;

private:
    std::shared_ptr<Label> placeholderLabel_;
};

} // namespace quorbel::ui
