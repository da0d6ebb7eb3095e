/*
 * A button whose title, title color, image and background image are stored per control-state key
 * and resolved for the current state by lookup. Every setter, and every state or tint change,
 * calls updateContent, which pushes the resolved title and image into the owned label and image
 * view, sets their fade and asks for layout and a redraw. layoutSubviews then centers image and
 * title, and drawContent paints the background image.
 */
#include "platform/ui/controls/Button.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/controls/OwnedSubviews.h"
#include "platform/ui/text/Font.h"

namespace quorbel::ui {

Button::Button(ButtonType type, Rect frame)
    : Control(frame), type_(type), titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
    // Custom buttons get a smaller title font. Neither part takes touches, so touches reach the
    // button itself.
    titleLabel_->setFont(Font::systemFont(type == ButtonType::system ? 17 : 15));
    titleLabel_->setTextAlignment(TextAlignment::center);
    titleLabel_->setUserInteractionEnabled(false);
    titleLabel_->setBackgroundColor(std::nullopt);
    imageView_->setUserInteractionEnabled(false);
    imageView_->setContentMode(ContentMode::center);
    setBackgroundColor(std::nullopt);
    updateContent();
}

// Tries the exact state key, then the first of disabled, selected and highlighted that is set in
// state and has its own key, then normal. For example, selected|highlighted with only highlighted
// and normal titles gives the highlighted title.
template <typename T> std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
    if (auto it = values.find(state); it != values.end())
        return it->second;
    for (unsigned bit : {ControlState::disabled, ControlState::selected, ControlState::highlighted}) {
        if (state & bit) {
            if (auto it = values.find(bit); it != values.end())
                return it->second;
        }
    }
    if (auto it = values.find(ControlState::normal); it != values.end())
        return it->second;
    return std::nullopt;
}

// The image view and title label become subviews at layout time, not in the constructor.
void Button::attachParts() const {
    attachSubviewsOnce(const_cast<Button&>(*this), {imageView_, titleLabel_});
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
    updateContent();
}

std::optional<std::string> Button::title(unsigned state) const {
    return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    updateContent();
}

std::optional<Color> Button::titleColor(unsigned state) const {
    return lookup(titleColors_, state);
}

void Button::setImage(std::shared_ptr<const graphics::Image> image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    updateContent();
}

std::shared_ptr<const graphics::Image> Button::image(unsigned state) const {
    return lookup(images_, state).value_or(nullptr);
}

// Only a redraw is needed, because drawContent paints the background image rather than a subview.
void Button::setBackgroundImage(std::shared_ptr<const graphics::Image> image, unsigned state) {
    if (image)
        backgroundImages_[state] = std::move(image);
    else
        backgroundImages_.erase(state);
    setNeedsDisplay();
}

std::shared_ptr<const graphics::Image> Button::backgroundImage(unsigned state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

Color Button::currentTitleColor() const {
    if (auto c = titleColor(state()))
        return *c;
    if (type_ == ButtonType::system)
        return isEnabled() ? tintColor() : Color::systemGray().withAlphaComponent(0.6);
    return Color::white();
}

void Button::tintColorDidChange() {
    updateContent();
}

void Button::stateDidChange() {
    updateContent();
}

void Button::updateContent() {
    auto text = currentTitle();
    titleLabel_->setHidden(!text || text->empty());
    // A title from outside can be long: it is copied once, out of the titles, and no more.
    titleLabel_->setText(text ? std::move(*text) : std::string());
    titleLabel_->setTextColor(currentTitleColor());
    auto img = currentImage();
    imageView_->setImageInItsRenderingMode(img);
    imageView_->setHidden(!img);
    // A highlighted system button fades to 0.2. A highlighted custom button fades to 0.6 with
    // adjustsImageWhenHighlighted, an image shown and image(highlighted) null. A disabled button
    // fades to 0.5 with adjustsImageWhenDisabled and image(disabled) null.
    double fade = 1;
    if (isHighlighted() && type_ == ButtonType::system)
        fade = 0.2;
    else if (isHighlighted() && adjustsImageWhenHighlighted && type_ == ButtonType::custom && img &&
             !image(ControlState::highlighted))
        fade = 0.6;
    else if (!isEnabled() && adjustsImageWhenDisabled && !image(ControlState::disabled))
        fade = 0.5;
    imageView_->setAlpha(fade);
    titleLabel_->setAlpha(type_ == ButtonType::system && isHighlighted() ? 0.2 : 1);
    setNeedsLayout();
    setNeedsDisplay();
}

Size Button::imageSize() const {
    auto img = currentImage();
    if (!img)
        return {};
    return {img->width() / img->scale(), img->height() / img->scale()};
}

Size Button::titleSize() const {
    if (titleLabel_->isHidden())
        return {};
    return titleLabel_->intrinsicContentSize();
}

Size Button::intrinsicContentSize() const {
    Size i = imageSize(), t = titleSize();
    double w = i.width + t.width + contentEdgeInsets.left + contentEdgeInsets.right;
    double h = std::max(i.height, t.height) + contentEdgeInsets.top + contentEdgeInsets.bottom;
    // A 20x20 image and a 60x21 title with no insets give 80x21, which a system button raises to
    // 80x30.
    if (type_ == ButtonType::system)
        h = std::max(h, 30.0);
    return {w, h};
}

Size Button::sizeThatFits(Size) const {
    return intrinsicContentSize();
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    attachParts();
    Rect content = contentEdgeInsets.inset(bounds());
    Size i = imageSize(), t = titleSize();
    // The title is narrowed to the content width left beside the image, never below zero.
    t.width = std::min(t.width, std::max(0.0, content.size.width - i.width));
    // Image and title are centered as one group. With content width 100, image 20 and title 60, x
    // is 10, so the image sits at 10 and the title at 30.
    double x = content.origin.x + (content.size.width - i.width - t.width) / 2;
    auto place = [&](View& v, Size s, double left, const EdgeInsets& insets) {
        double y = content.origin.y + (content.size.height - s.height) / 2;
        // Edge insets move a part by half their difference without resizing it: left 10 and right
        // 0 move it 5 points right.
        v.setFrame({left + (insets.left - insets.right) / 2, y + (insets.top - insets.bottom) / 2, s.width,
                    s.height});
    };
    place(*imageView_, i, x, imageEdgeInsets);
    place(*titleLabel_, t, x + i.width, titleEdgeInsets);
}

void Button::drawContent(Canvas& canvas) const {
    // The image is stretched to the bounds, and a template image is tinted with tintColor.
    if (auto bg = backgroundImage(state()))
        canvas.drawImage(bg, bounds(),
                         ImageAssets::isTemplate(bg) ? std::optional<Color>(tintColor()) : std::nullopt);
}

} // namespace quorbel::ui
