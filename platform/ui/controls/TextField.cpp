#include "platform/ui/controls/TextField.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/OwnedSubviews.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

namespace {
constexpr double kHorizontalInset = 7;
constexpr double kCaretWidth = 2;
} // namespace

TextField::TextField(Rect frame)
    : Control(frame), textLabel_(std::make_shared<Label>()), placeholderLabel_(std::make_shared<Label>()) {
    setBackgroundColor(std::nullopt);
    for (auto& label : {textLabel_, placeholderLabel_}) {
        label->setFont(Font::systemFont(17));
        label->setUserInteractionEnabled(false);
        label->setBackgroundColor(std::nullopt);
    }
    placeholderLabel_->setTextColor(Color::rgba(0.24, 0.24, 0.26, 0.3));
    refreshLabels();
}

TextField::~TextField() {
    TextInput::shared().clearIf(this);
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    refreshLabels();
}

void TextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    refreshLabels();
}

std::shared_ptr<const Font> TextField::font() const {
    return textLabel_->font();
}

void TextField::setFont(std::shared_ptr<const Font> font) {
    textLabel_->setFont(font);
    placeholderLabel_->setFont(std::move(font));
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void TextField::setTextColor(Color color) {
    textColor_ = color;
    textLabel_->setTextColor(color);
}

void TextField::setTextAlignment(TextAlignment alignment) {
    textLabel_->setTextAlignment(alignment);
    placeholderLabel_->setTextAlignment(alignment);
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    setBorderWidth(style == TextBorderStyle::line || style == TextBorderStyle::bezel ? 1 : 0);
    setNeedsDisplay();
}

void TextField::refreshLabels() {
    textLabel_->setText(text_);
    textLabel_->setTextColor(textColor_);
    placeholderLabel_->setText(placeholder_);
    placeholderLabel_->setHidden(!text_.empty());
    setNeedsDisplay();
}

bool TextField::isFirstResponder() const {
    return TextInput::shared().firstResponder().get() == this;
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!isEnabled())
        return false;
    auto keep = std::static_pointer_cast<TextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this))
        return false;
    // The field being edited gives up first; it may refuse.
    if (auto current = TextInput::shared().firstResponder(); current && !current->resignFirstResponder())
        return false;
    TextInput::shared().setFirstResponder(
        std::shared_ptr<TextInputClient>(keep, static_cast<TextInputClient*>(this)));
    editing_ = true;
    if (clearsOnBeginEditing)
        setText("");
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::editingDidBegin);
    setNeedsDisplay();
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
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::editingDidEnd);
    setNeedsDisplay();
    return true;
}

void TextField::replace(TextRange range, const std::string& replacement) {
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    if (auto d = delegate(); d && !d->shouldChangeCharacters(*this, range, replacement))
        return;
    text_.replace(range.location, range.length, replacement);
    refreshLabels();
    sendActions(ControlEvent::editingChanged);
}

void TextField::insertText(const std::string& utf8) {
    if (!editing_ || utf8.empty())
        return;
    replace({text_.size(), 0}, utf8);
}

void TextField::deleteBackward() {
    if (!editing_ || text_.empty())
        return;
    // Back to the start of the last UTF-8 sequence.
    std::size_t start = text_.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80)
        --start;
    replace({start, text_.size() - start}, "");
}

void TextField::returnKeyPressed() {
    if (!editing_)
        return;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this))
        return;
    sendActions(ControlEvent::editingDidEndOnExit);
    if (allControlEvents() & ControlEvent::editingDidEndOnExit)
        resignFirstResponder();
}

Size TextField::intrinsicContentSize() const {
    Size t = textLabel_->intrinsicContentSize();
    return {noIntrinsicMetric, std::max(t.height + 10, 34.0)};
}

void TextField::didMoveToSuperview() {
    attachSubviewsOnce(*this, {textLabel_, placeholderLabel_});
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    attachSubviewsOnce(*this, {textLabel_, placeholderLabel_});
    Rect inner = bounds().insetBy(kHorizontalInset, 0);
    textLabel_->setFrame(inner);
    placeholderLabel_->setFrame(inner);
}

void TextField::endTracking(const Touch*, const Event*) {
    if (isTouchInside())
        becomeFirstResponder();
}

void TextField::drawContent(Canvas& canvas) const {
    Rect b = bounds();
    if (borderStyle_ == TextBorderStyle::roundedRect) {
        canvas.fillRoundedRect(b, 5, Color::rgba(0.78, 0.78, 0.8));
        canvas.fillRoundedRect(b.insetBy(0.5, 0.5), 4.5, Color::white());
    }
    if (editing_) {
        // The caret sits after the last character, laid out as the text label draws it: right of
        // left-to-right text, left of right-to-left text.
        const double width = b.size.width - 2 * kHorizontalInset;
        TextLayout layout(text_, font(), {width, textLabel_->textAlignment(), textLabel_->numberOfLines()});
        const bool rightToLeft = !layout.lines().empty() && layout.lines().back().rightToLeft;
        const double end = b.origin.x + kHorizontalInset + layout.caretXAtEnd();
        const double lineHeight = font() ? font()->lineHeight() : 20;
        canvas.fillRoundedRect({rightToLeft ? end - 1 - kCaretWidth : end + 1, b.midY() - lineHeight / 2,
                                kCaretWidth, lineHeight},
                               1, tintColor());
    }
}

} // namespace quorbel::ui
