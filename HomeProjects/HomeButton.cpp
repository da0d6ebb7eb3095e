/*
 * Draws a source-panel tile in code: a 40-point icon centred near the top and a 12-point black
 * title below it, on a faint black background that deepens while the tile is pressed.
 */
#include "HomeProjects/HomeButton.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

namespace {
const ui::Color kRest = ui::Color::white(0, 0.05);
const ui::Color kPressed = ui::Color::white(0, 0.15);
} // namespace

// Builds the tile in code; it uses new because the constructor is protected.
std::shared_ptr<HomeButton> HomeButton::loadFromNib(const std::string& iconName, const std::string& title) {
    auto button = std::shared_ptr<HomeButton>(new HomeButton());
    button->icon_->setImageInItsRenderingMode(ui::ImageAssets::named(iconName));
    button->title_->setText(title);
    return button;
}

HomeButton::HomeButton() : ui::Control(ui::Rect{0, 0, 80, 90}) {
    setBackgroundColor(kRest);
    setCornerRadius(6);
    icon_ = std::make_shared<ui::ImageView>();
    icon_->setContentMode(ui::ContentMode::scaleAspectFit);
    // Subviews ignore touches, so presses reach the control itself and drive setHighlighted.
    icon_->setUserInteractionEnabled(false);
    // Template icons (the Blank tile's frame) are drawn in the title's colour: the tile is nearly white.
    icon_->setTintColor(ui::Color::black());
    addSubview(icon_);
    title_ = std::make_shared<ui::Label>();
    title_->setFont(ui::Font::systemFont(12));
    title_->setTextColor(ui::Color::black());
    title_->setTextAlignment(ui::TextAlignment::center);
    title_->setUserInteractionEnabled(false);
    addSubview(title_);
}

const std::string& HomeButton::title() const {
    return title_->text();
}

void HomeButton::setHighlighted(bool highlighted) {
    ui::Control::setHighlighted(highlighted);
    // Fades over 0.1 s between 5% and 15% black.
    ui::View::animate(0.1, [this, highlighted] { setBackgroundColor(highlighted ? kPressed : kRest); });
}

void HomeButton::layoutSubviews() {
    ui::Control::layoutSubviews();
    auto b = bounds();
    // At the default 80-point width the icon sits at x = 40 - 20 = 20.
    icon_->setFrame({b.size.width / 2 - 20, 14, 40, 40});
    title_->setFrame({0, 60, b.size.width, 20});
}
