/*
 * Builds the round menu button in code and switches its looks. build lays out a dark circle
 * holding an icon and a hidden number, plus a caption, and keeps weak handles to them. setType and
 * configure choose whether the icon or the number shows, applyLook inverts the colours, and
 * layoutSubviews re-centres the circle on the button's width. Selection sets the inverted look at
 * once, while a press fades it in and has no effect while the button is selected.
 */
#include "Editor/Menu/MenuButton.h"

#include <string>

#include "Editor/Menu/MenuButtonDescriptor.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/text/Font.h"

using namespace quorbel::ui;

namespace {
const Color kDark = Color::white(0.13);
constexpr double kTop = 4;
constexpr double kCaptionHeight = 16;
} // namespace

// 76 tall: a 4-point top gap, the 46-point circle, a 4-point gap and the 16-point caption, leaving
// 6 below.
MenuButton::MenuButton() : Control(Rect{0, 0, kWidth, 76}) {}

std::shared_ptr<MenuButton> MenuButton::loadFromNib() {
    std::shared_ptr<MenuButton> button(new MenuButton());
    button->build();
    return button;
}

void MenuButton::build() {
    // Starts centred in the 60-point width: x = (60 − 46) / 2 = 7.
    auto container = std::make_shared<View>(Rect{(kWidth - kCircle) / 2, kTop, kCircle, kCircle});
    container->setBackgroundColor(kDark);
    // Touches pass through the circle to the button, which is the control that handles them.
    container->setUserInteractionEnabled(false);
    auto icon = std::make_shared<ImageView>(Rect{0, 0, kCircle, kCircle});
    icon->setTintColor(Color::white());
    auto number = std::make_shared<Label>(Rect{0, 0, kCircle, kCircle});
    number->setFont(Font::boldSystemFont(15));
    number->setTextColor(Color::white());
    number->setTextAlignment(TextAlignment::center);
    // Hidden until setType chooses the label type.
    number->setAlpha(0);
    container->addSubview(icon);
    container->addSubview(number);
    auto caption = std::make_shared<Label>();
    caption->setFont(Font::systemFont(11));
    caption->setTextColor(Color::white());
    caption->setTextAlignment(TextAlignment::center);
    caption->setUserInteractionEnabled(false);
    addSubview(container);
    addSubview(caption);
    iconContainer_ = container;
    iconView_ = icon;
    labelView_ = number;
    bottomLabel_ = caption;
    widthAnchor().constraintEqualToConstant(kWidth)->setActive(true);
}

void MenuButton::setType(ButtonType type) {
    type_ = type;
    if (auto icon = iconView())
        icon->setAlpha(type == ButtonType::icon ? 1 : 0);
    if (auto number = labelView())
        number->setAlpha(type == ButtonType::icon ? 0 : 1);
}

void MenuButton::setValue(int value) {
    value_ = value;
    if (auto number = labelView())
        number->setText(std::to_string(value));
}

void MenuButton::configure(const MenuButtonDescriptor& descriptor) {
    setType(descriptor.buttonType);
    if (auto caption = bottomLabel())
        caption->setText(descriptor.bottomLabel.value_or(""));
    if (auto icon = iconView()) {
        // Tool icons are shapes drawn in the button's look (dark on the active white circle).
        icon->setImageInItsRenderingMode(descriptor.image);
        icon->setTintColor(Color::white());
        icon->setContentMode(descriptor.contentMode);
    }
    if (auto number = labelView())
        number->setText(descriptor.value ? std::to_string(*descriptor.value) : "");
}

void MenuButton::applyLook(bool active) {
    if (auto icon = iconView())
        icon->setTintColor(active ? kDark : Color::white());
    if (auto number = labelView())
        number->setTextColor(active ? kDark : Color::white());
    if (auto container = iconContainer())
        container->setBackgroundColor(active ? Color::white() : kDark);
}

void MenuButton::setSelected(bool selected) {
    Control::setSelected(selected);
    applyLook(selected);
}

void MenuButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    // A selected button keeps its inverted look, so releasing a press cannot clear it.
    if (isSelected())
        return;
    // Animated over 0.1 s, so the pressed look fades both in and out.
    View::animate(0.1, [this, highlighted] { applyLook(highlighted); });
}

void MenuButton::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    if (auto container = iconContainer()) {
        container->setFrame({(b.width() - kCircle) / 2, kTop, kCircle, kCircle});
        if (auto icon = iconView())
            icon->setFrame(container->bounds().insetBy(8, 8));
        if (auto number = labelView())
            number->setFrame(container->bounds());
        // A radius of half the width makes the container a circle: radius 23.
        container->setCornerRadius(container->frame().width() / 2);
    }
    if (auto caption = bottomLabel())
        caption->setFrame({-6, kTop + kCircle + 4, b.width() + 12, kCaptionHeight});
}
