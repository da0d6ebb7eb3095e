/*
 * Builds the collapsed panel's tappable tile: an icon and a bold label, laid out side by side and
 * centred as one group. The tile is a control whose children ignore touches, so every tap lands on
 * the tile itself. Use loadFromNib, because awakeFromNib creates the children that layoutSubviews
 * then positions.
 */
#include "HomeProjects/HomeProjectNewView.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TraitCollection.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::shared_ptr<HomeProjectNewView> HomeProjectNewView::loadFromNib() {
    auto view = std::shared_ptr<HomeProjectNewView>(new HomeProjectNewView());
    view->awakeFromNib();
    return view;
}

// Starts at 375 by 74 points; whoever adds the tile sizes it to its container afterwards.
HomeProjectNewView::HomeProjectNewView() : ui::Control(ui::Rect{0, 0, 375, 74}) {}

void HomeProjectNewView::awakeFromNib() {
    icon_ = std::make_shared<ui::ImageView>();
    icon_->setImage(ui::ImageAssets::named("icon-add-layer"));
    icon_->setRendersAsTemplate(true);
    icon_->setTintColor(ui::Color::black());
    icon_->setContentMode(ui::ContentMode::scaleAspectFit);
    icon_->setUserInteractionEnabled(false);
    addSubview(icon_);
    label_ = std::make_shared<ui::Label>();
    label_->setText(foundation::localized("New project", "new project tile"));
    label_->setFont(ui::Font::boldSystemFont(17));
    label_->setTextColor(ui::Color::black());
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
    icon = icon_;
}

void HomeProjectNewView::layoutSubviews() {
    ui::Control::layoutSubviews();
    auto insets = safeAreaInsets();
    auto sizeClass = ui::horizontalSizeClass(bounds().size.width);
    foundation::console::print("top: " + std::to_string(insets.top) +
                               ", bottom: " + std::to_string(insets.bottom));
    foundation::console::print(sizeClass == ui::UserInterfaceSizeClass::regular ? "regular" : "compact");
    // On a compact-width screen with a bottom inset, the group moves 12 points below centre.
    if (insets.bottom > 0 && sizeClass == ui::UserInterfaceSizeClass::compact)
        iconOffset_ = 12;
    auto b = bounds();
    double midY = b.size.height / 2 + iconOffset_;
    double textWidth = 130;
    // Centres the icon (28), gap (10) and label (130) as one block. At width 375, x = (375 - 168)
    // / 2 = 103.5, so the label starts at 141.5.
    double x = (b.size.width - 28 - 10 - textWidth) / 2;
    icon_->setFrame({x, midY - 14, 28, 28});
    label_->setFrame({x + 38, midY - 14, textWidth, 28});
}
