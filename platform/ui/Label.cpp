/*
 * A label caches three results that depend on its text, font, alignment and line count: the drawn
 * layout keyed by width, and the intrinsic and fitting sizes, each keyed by the width it was
 * measured at. textChanged drops all three caches and requests new layout and display, while an
 * alignment change drops only the drawn layout. Single-line measuring uses widestLine as its
 * width.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/text/Font.h"

#include <algorithm>

namespace quorbel::ui {

namespace {} // namespace

// A label is never drawn wider than its window or the screen: one line is measured no further.
double Label::widestLine() const {
    // Returns the larger of the main screen's width and the window's width, or the screen width
    // alone when there is no window.
    double widest = Screen::main().bounds().size.width;
    if (const Window* w = window())
        widest = std::max(widest, w->bounds().size.width);
    return widest;
}

Label::Label(Rect frame) : View(frame), font_(Font::systemFont(17)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    textChanged();
}

void Label::setFont(std::shared_ptr<const Font> font) {
    // A null argument falls back to the 17-point system font instead of clearing the font.
    font_ = font ? std::move(font) : Font::systemFont(17);
    textChanged();
}

void Label::setTextColor(Color color) {
    setAnimatable(kTextColorKey, textColor_, color);
}

Color Label::presentationTextColor() const {
    return presentationValue(kTextColorKey, textColor_);
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    layout_.reset();
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    // Negative counts clamp to 0, meaning no line limit.
    lines = std::max(lines, 0);
    if (lines == numberOfLines_)
        return;
    numberOfLines_ = lines;
    textChanged();
}

void Label::textChanged() {
    layout_.reset();
    intrinsicSize_.reset();
    fittingSize_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Size Label::intrinsicContentSize() const {
    if (text_.empty())
        return {0, 0};
    // The cache is keyed on this width, so a one-line label in a window that widens measures again
    // instead of returning the stale size.
    const double width = numberOfLines_ == 1 ? widestLine() : preferredMaxLayoutWidth;
    if (!intrinsicSize_ || intrinsicSize_->first != width)
        intrinsicSize_.emplace(width, TextLayout::sizeThatFits(text_, font_, {width, 0}, numberOfLines_));
    return intrinsicSize_->second;
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty())
        return {0, 0};
    // Kept under the width measured at: a line without a width is measured as wide as the window, which
    // may have grown since.
    const double width = numberOfLines_ == 1 && !(size.width > 0) ? widestLine() : size.width;
    if (!fittingSize_ || fittingSize_->first != width)
        fittingSize_.emplace(width, TextLayout::sizeThatFits(text_, font_, {width, 0}, numberOfLines_));
    return fittingSize_->second;
}

const TextLayout& Label::layout(double width) const {
    // The layout is rebuilt only when it is absent or the width differs; textChanged and
    // setTextAlignment reset it when any other input changes.
    if (!layout_ || layoutWidth_ != width) {
        TextLayout::Options options;
        options.maxWidth = width;
        options.alignment = alignment_;
        options.numberOfLines = numberOfLines_;
        layout_.emplace(text_, font_, options);
        layoutWidth_ = width;
    }
    return *layout_;
}

void Label::drawContent(Canvas& canvas) const {
    if (text_.empty() || !font_)
        return;
    Rect b = presentationBounds();
    const TextLayout& text = layout(b.size.width);
    // Centres the text block vertically. For example, 40-point bounds and a 20-point layout give y
    // = origin + 10; a layout taller than the bounds gives a negative offset and is clipped.
    double y = b.origin.y + (b.size.height - text.size().height) / 2;
    // Nothing of the text shows outside the label, however high its marks stack.
    canvas.drawText(text, {b.origin.x, y}, presentationTextColor(), b);
}

} // namespace quorbel::ui
