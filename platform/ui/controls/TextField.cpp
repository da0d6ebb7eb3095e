/*
 * A one-line text field that shows its text through one of two subviews: a label showing the text
 * from its start while not edited, and the editor scrolled to the caret while edited. A
 * placeholder label shows over either whenever the text is empty. refresh keeps the three views in
 * step after each change of text, placeholder or editing state. Beginning and ending editing ask
 * the delegate, which may refuse; beginning also asks the shared text input's current responder to
 * resign. Typed text is made one-line and passed through the delegate before the editor replaces
 * the selection with it.
 */
#include "platform/ui/controls/TextField.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/controls/OwnedSubviews.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

namespace {
// Room on the left and right between the field's edges and its labels and editor; all three get
// the same inset frame, so text and placeholder line up.
constexpr double kHorizontalInset = 7;
} // namespace

TextField::TextField(Rect frame)
    : EditableTextControl(frame, false), textLabel_(std::make_shared<Label>()),
      placeholderLabel_(std::make_shared<Label>()) {
    setBackgroundColor(std::nullopt);
    // Labels ignore touches so presses reach the control's own tracking, and have no background so
    // the border drawn in drawContent shows behind them.
    for (auto& label : {textLabel_, placeholderLabel_}) {
        label->setFont(Font::systemFont(17));
        label->setUserInteractionEnabled(false);
        label->setBackgroundColor(std::nullopt);
    }
    editor_->setFont(Font::systemFont(17));
    placeholderLabel_->setTextColor(Color::rgba(0.24, 0.24, 0.26, 0.3));
    refresh();
}

void TextField::setText(std::string text) {
    // Line breaks and tabs become spaces before the editor takes the text; while editing, the view
    // scrolls so the caret, now at the end, shows.
    editor_->setText(editableText(text, true));
    if (editing_)
        editor_->scrollToCaret();
    refresh();
}

void TextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    refresh();
}

std::shared_ptr<const Font> TextField::font() const {
    return textLabel_->font();
}

void TextField::setFont(std::shared_ptr<const Font> font) {
    textLabel_->setFont(font);
    editor_->setFont(font);
    placeholderLabel_->setFont(std::move(font));
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void TextField::setTextColor(Color color) {
    textColor_ = color;
    textLabel_->setTextColor(color);
    editor_->setTextColor(color);
}

void TextField::setTextAlignment(TextAlignment alignment) {
    textLabel_->setTextAlignment(alignment);
    placeholderLabel_->setTextAlignment(alignment);
    editor_->setTextAlignment(alignment);
}

Rect TextField::caretRect() const {
    return editor_->convert(editor_->caretRect(), this);
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    setBorderWidth(style == TextBorderStyle::line || style == TextBorderStyle::bezel ? 1 : 0);
    setNeedsDisplay();
}

// Being edited, the editor shows the text scrolled to the caret; otherwise the label shows its start. The
// label is given the text only when it shows it: a copy of a long text at every key would cost its length.
void TextField::refresh() {
    if (!editing_)
        textLabel_->setText(text());
    textLabel_->setTextColor(textColor_);
    textLabel_->setHidden(editing_);
    editor_->setHidden(!editing_);
    placeholderLabel_->setText(placeholder_);
    // Hidden whenever there is text, whether editing or not.
    placeholderLabel_->setHidden(!text().empty());
    setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!isEnabled())
        return false;
    // A strong reference keeps the field alive through delegate callbacks and the other
    // responder's resignation.
    auto keep = std::static_pointer_cast<TextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this))
        return false;
    // The field being edited gives up first; it may refuse.
    if (auto current = TextInput::shared().firstResponder(); current && !current->resignFirstResponder())
        return false;
    // Shares ownership with keep while pointing at the TextInputClient base.
    TextInput::shared().setFirstResponder(
        std::shared_ptr<TextInputClient>(keep, static_cast<TextInputClient*>(this)));
    editing_ = true;
    // editing_ is already true here, so setText also scrolls the editor to the caret.
    if (clearsOnBeginEditing)
        setText("");
    editor_->scrollToCaret();
    refresh();
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::editingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this))
        return false;
    TextInput::shared().setFirstResponder(nullptr);
    editing_ = false;
    // Matches what the label shows, so a press before the next edit is read from the text's start.
    editor_->scrollToStart();
    refresh();
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::editingDidEnd);
    return true;
}

void TextField::replace(TextRange range, const std::string& replacement) {
    // On refusal nothing changes and no editingChanged is sent.
    if (auto d = delegate(); d && !d->shouldChangeCharacters(*this, range, replacement))
        return;
    editor_->replace(range, replacement);
    refresh();
    sendActions(ControlEvent::editingChanged);
}

void TextField::insertText(const std::string& utf8) {
    if (!editing_)
        return;
    const std::string text = editableText(utf8, true);
    // Input that cleans to nothing, such as only control characters, leaves the selection in place
    // instead of deleting it.
    if (!text.empty())
        replace(editor_->selectedRange(), text);
}

void TextField::didBeginEditingFromKeyboard() {
    editor_->selectAll();
}

void TextField::returnKeyPressed() {
    if (!editing_)
        return;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this))
        return;
    sendActions(ControlEvent::editingDidEndOnExit);
    // Resigns only when allControlEvents includes editingDidEndOnExit.
    if (allControlEvents() & ControlEvent::editingDidEndOnExit)
        resignFirstResponder();
}

Size TextField::intrinsicContentSize() const {
    Size t = textLabel_->intrinsicContentSize();
    // No intrinsic width; height is the label's plus 10, at least 34: a label 20 high gives 34,
    // one 30 high gives 40.
    return {noIntrinsicMetric, std::max(t.height + 10, 34.0)};
}

void TextField::didMoveToSuperview() {
    attachSubviewsOnce(*this, {textLabel_, placeholderLabel_, editor_});
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    // Done in both didMoveToSuperview and here, so the subviews are in place whichever runs first.
    attachSubviewsOnce(*this, {textLabel_, placeholderLabel_, editor_});
    Rect inner = bounds().insetBy(kHorizontalInset, 0);
    textLabel_->setFrame(inner);
    placeholderLabel_->setFrame(inner);
    editor_->setFrame(inner);
}

// While it is edited, a sideways wheel scrolls text wider than the field, as far as three lines' height a
// notch; the caret stays where it is.
bool TextField::scrollWheel(const WheelEvent& event) {
    // Only the wheel's x is used, converted through the font's line height; false when not editing
    // or when the editor cannot move that way.
    return editing_ && editor_->scrollBy({event.inLines(font()->lineHeight()).x, 0});
}

// A press on the label is read in the text as the label shows it: from its start.
bool TextField::beginTracking(const Touch& touch, const Event& event) {
    if (!editing_)
        editor_->scrollToStart();
    return EditableTextControl::beginTracking(touch, event);
}

void TextField::drawContent(Canvas& canvas) const {
    Rect b = bounds();
    // Only roundedRect is drawn here; line and bezel use the border width set in setBorderStyle.
    // The white fill inset by half a point leaves a thin gray edge.
    if (borderStyle_ == TextBorderStyle::roundedRect) {
        canvas.fillRoundedRect(b, 5, Color::rgba(0.78, 0.78, 0.8));
        canvas.fillRoundedRect(b.insetBy(0.5, 0.5), 4.5, Color::white());
    }
}

} // namespace quorbel::ui
