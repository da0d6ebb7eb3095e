/*
 * Multi-line editable text control built on the editor inherited from EditableTextControl: the
 * editor holds the text, selection and caret and does the scrolling, while this class owns a
 * placeholder label and paints the rounded box behind both. Becoming first responder registers the
 * view with TextInput through an aliasing shared pointer, sets editing_ and shows the caret. Every
 * text change runs through replace, which calls refresh to toggle the placeholder and caret and
 * then reports editingChanged. Layout insets the placeholder by kInset but the editor only by the
 * border width, with a vertical margin making up the difference.
 */
#include "platform/ui/controls/TextView.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WheelEvent.h"
#include "platform/ui/controls/OwnedSubviews.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

namespace {
// kInset is the text's distance from the box edge; kBorder is the width of the grey outline
// drawDontent paints.
constexpr double kInset = 8;
constexpr double kBorder = 0.5;
} // namespace

std::shared_ptr<TextView> TextView::make(Rect frame) {
    return std::shared_ptr<TextView>(new TextView(frame));
}

TextView::TextView(Rect frame)
    : EditableTextControl(frame, true), placeholderLabel_(std::make_shared<Label>()) {
    // No background fill: drawContent paints the box itself.
    setBackgroundColor(std::nullopt);
    editor_->setFont(Font::systemFont(17));
    // The caret shows only while editing; refresh sets it from editing_.
    editor_->setShowsCaret(false);
    editor_->setVerticalMargin(kInset - kBorder);
    placeholderLabel_->setFont(Font::systemFont(17));
    placeholderLabel_->setBackgroundColor(std::nullopt);
    placeholderLabel_->setTextColor(Color::rgba(0.24, 0.24, 0.26, 0.3));
}

void TextView::setText(std::string text) {
    editor_->setText(editableText(text, false));
    // Scrolls to the caret only while editing, so a view that is not being edited keeps its scroll
    // position.
    if (editing_)
        editor_->scrollToCaret();
    refresh();
}

void TextView::setPlaceholder(std::string placeholder) {
    placeholderLabel_->setText(std::move(placeholder));
}

void TextView::setFont(std::shared_ptr<const Font> font) {
    placeholderLabel_->setFont(font);
    editor_->setFont(std::move(font));
    setNeedsLayout();
}

Rect TextView::caretRect() const {
    return editor_->convert(editor_->caretRect(), this);
}

void TextView::refresh() {
    // The placeholder shows whenever the text is empty, editing or not.
    placeholderLabel_->setHidden(!text().empty());
    editor_->setShowsCaret(editing_);
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!isEnabled())
        return false;
    // Keeps the view alive across the previous responder's resignation, whose handlers could run
    // arbitrary code, and owns the aliasing pointer below.
    auto keep = std::static_pointer_cast<TextView>(shared_from_this());
    // If the current responder refuses to resign, focus stays where it is and this returns false.
    if (auto current = TextInput::shared().firstResponder(); current && !current->resignFirstResponder())
        return false;
    // The aliasing constructor shares ownership with the view while pointing at its
    // TextInputClient base, so TextInput's weak reference expires together with the view.
    TextInput::shared().setFirstResponder(
        std::shared_ptr<TextInputClient>(keep, static_cast<TextInputClient*>(this)));
    // editing_ is set only after registration, and editingDidBegin goes out last, when caret,
    // scroll and placeholder are already in their editing state.
    editing_ = true;
    editor_->scrollToCaret();
    refresh();
    sendActions(ControlEvent::editingDidBegin);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    // keep holds the view alive while editingDidEnd handlers run.
    auto keep = shared_from_this();
    TextInput::shared().setFirstResponder(nullptr);
    editing_ = false;
    refresh();
    sendActions(ControlEvent::editingDidEnd);
    return true;
}

void TextView::replace(TextRange range, const std::string& replacement) {
    // Every edit, whether typed, pasted or deleted, passes here, so editingChanged is sent once
    // per change, after the placeholder is updated.
    editor_->replace(range, replacement);
    refresh();
    sendActions(ControlEvent::editingChanged);
}

void TextView::insertText(const std::string& utf8) {
    // Text arriving while the view is not editing is dropped.
    if (!editing_)
        return;
    const std::string text = editableText(utf8, false);
    // Input that filters down to nothing leaves the selection untouched instead of erasing it.
    if (!text.empty())
        replace(editor_->selectedRange(), text);
}

void TextView::returnKeyPressed() {
    // Return is an ordinary line break here and sends no extra event.
    insertText("\n");
}

void TextView::didMoveToSuperview() {
    // Same call as in layoutSubviews, so the subviews are attached whichever happens first.
    attachSubviewsOnce(*this, {placeholderLabel_, editor_});
}

void TextView::layoutSubviews() {
    Control::layoutSubviews();
    attachSubviewsOnce(*this, {placeholderLabel_, editor_});
    // inner places only the placeholder; the editor keeps the full height less the border.
    const Rect inner = bounds().insetBy(kInset, kInset);
    // The text scrolls up to the border, inside it.
    editor_->setFrame(bounds().insetBy(kInset, kBorder));
    const double lineHeight = editor_->font()->lineHeight();
    // The placeholder sits at (8, 8), bounds width minus 16 wide and one line of the current font
    // tall.
    placeholderLabel_->setFrame({inner.origin.x, inner.origin.y, inner.size.width, lineHeight});
}

// The wheel scrolls the text three lines a notch and leaves the caret where it is: the next key brings it
// back into view.
bool TextView::scrollWheel(const WheelEvent& event) {
    // inLines converts the wheel delta to points with the font's line height; only the vertical
    // part is used, and the editor's return value reports whether it scrolled.
    return editor_->scrollBy({0, event.inLines(font()->lineHeight()).y});
}

void TextView::drawContent(Canvas& canvas) const {
    const Rect b = bounds();
    // Two fills make the outline: a grey rounded rect, then a white one inset by 0.5 with radius
    // 4.5 so the curved edges stay parallel.
    canvas.fillRoundedRect(b, 5, Color::rgba(0.78, 0.78, 0.8));
    canvas.fillRoundedRect(b.insetBy(kBorder, kBorder), 5 - kBorder, Color::white());
}

} // namespace quorbel::ui
