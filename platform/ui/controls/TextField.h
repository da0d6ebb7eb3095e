#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/EditableTextControl.h"
#include "platform/ui/text/TextLayout.h"

namespace quorbel::ui {

class Font;
class Label;
class TextField;

// Raw values as the phone toolkit's.
enum class TextBorderStyle : int { none = 0, line = 1, bezel = 2, roundedRect = 3 };
enum class ReturnKeyType : int {
    defaultKey = 0,
    go = 1,
    google = 2,
    join = 3,
    next = 4,
    route = 5,
    search = 6,
    send = 7,
    yahoo = 8,
    done = 9,
    emergencyCall = 10,
    continueKey = 11
};
enum class TextAutocapitalizationType : int { none = 0, words = 1, sentences = 2, allCharacters = 3 };

// Optional questions and reports of a text field; every answer defaults to yes.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool shouldChangeCharacters(TextField&, TextRange /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// One line of editable text. A tap makes it first responder and puts the caret where it lands; typed text
// arrives through TextInput and replaces the selection or is inserted at the caret, which the keys move and
// extend (see TextKeyCommand). While it is edited, the text is laid out on one line and scrolled so the caret
// shows; otherwise a label shows its start, cut with "…". Line breaks and tabs, given, typed or pasted,
// become spaces. Return asks the delegate, then sends editingDidEndOnExit, and ends editing when someone
// listens for that event.
class TextField : public EditableTextControl {
public:
    explicit TextField(Rect frame = {});

    const std::string& text() const { return editor_->text(); }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    std::shared_ptr<const Font> font() const;
    void setFont(std::shared_ptr<const Font> font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    void setTextAlignment(TextAlignment alignment);
    // Where the caret is drawn while the field is edited, in its bounds.
    Rect caretRect() const;
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }
    ReturnKeyType returnKeyType = ReturnKeyType::defaultKey;
    TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::sentences;
    bool clearsOnBeginEditing = false;

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Keyboard input (also reachable through TextInput while first responder).
    void insertText(const std::string& utf8) override;
    void returnKeyPressed() override;

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    bool scrollWheel(const WheelEvent& event) override;
    bool beginTracking(const Touch& touch, const Event& event) override;

protected:
    void drawContent(Canvas& canvas) const override;

    void replace(TextRange range, const std::string& replacement) override;
    void refresh() override;
    // Reached with Tab, the field selects all it holds, so typing replaces it.
    void didBeginEditingFromKeyboard() override;

private:
    std::string placeholder_;
    Color textColor_ = Color::black();
    TextBorderStyle borderStyle_ = TextBorderStyle::none;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> placeholderLabel_;
};

} // namespace quorbel::ui
