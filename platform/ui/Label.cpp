#include "platform/ui/Label.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

Label::Label(Rect frame) : View(frame), font_(Font::systemFont(17)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setFont(std::shared_ptr<const Font> font) {
    font_ = font ? std::move(font) : Font::systemFont(17);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setTextColor(Color color) {
    setAnimatable(kTextColorKey, textColor_, color);
}

Color Label::presentationTextColor() const {
    return presentationValue(kTextColorKey, textColor_);
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = lines < 0 ? 0 : lines;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Size Label::intrinsicContentSize() const {
    if (text_.empty())
        return {0, 0};
    double width = numberOfLines_ == 1 ? 0 : preferredMaxLayoutWidth;
    return TextLayout::sizeThatFits(text_, font_, {width, 0}, numberOfLines_);
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty())
        return {0, 0};
    return TextLayout::sizeThatFits(text_, font_, {size.width, size.height}, numberOfLines_);
}

void Label::drawContent(Canvas& canvas) const {
    if (text_.empty() || !font_)
        return;
    Rect b = presentationBounds();
    TextLayout::Options options;
    options.maxWidth = b.size.width;
    options.alignment = alignment_;
    options.numberOfLines = numberOfLines_;
    TextLayout layout(text_, font_, options);
    double y = b.origin.y + (b.size.height - layout.size().height) / 2;
    canvas.drawText(layout, {b.origin.x, y}, presentationTextColor());
}

} // namespace quorbel::ui
