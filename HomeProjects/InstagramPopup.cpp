/*
 * Builds a purple banner with a localized message, an outlined Follow button and a close button,
 * and forwards taps on the two buttons to a weakly held delegate. Create it through loadFromNib,
 * which binds the button actions; the constructor alone leaves them inert. Layout is measured from
 * the bottom edge, so any extra height ends up above the row of controls.
 */
#include "HomeProjects/InstagramPopup.h"

#include "HomeProjects/ControlActions.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

// The actions are bound here because they take the popup's shared_ptr, which does not yet exist
// inside the constructor.
std::shared_ptr<InstagramPopup> InstagramPopup::loadFromNib() {
    auto popup = std::shared_ptr<InstagramPopup>(new InstagramPopup());
    onTouchUpInside(*popup->close_, popup, &InstagramPopup::onClose);
    onTouchUpInside(*popup->follow_, popup, &InstagramPopup::onFollowTap);
    return popup;
}

InstagramPopup::InstagramPopup() : ui::View(ui::Rect{0, 0, 375, 60}) {
    setBackgroundColor(ui::Color::rgba(0.55, 0.23, 0.71));
    text_ = std::make_shared<ui::Label>();
    text_->setText(foundation::localized("Follow us for tips and news", "follow pop-up text"));
    text_->setFont(ui::Font::systemFont(14));
    text_->setTextColor(ui::Color::white(1));
    addSubview(text_);
    follow_ = ui::Button::make();
    follow_->setTitle(foundation::localized("Follow", "follow pop-up button"));
    follow_->setTitleColor(ui::Color::white(1));
    follow_->setBorderWidth(1);
    follow_->setBorderColor(ui::Color::white(1));
    follow_->setCornerRadius(6);
    addSubview(follow_);
    close_ = ui::Button::make();
    close_->setTitle("✕");
    close_->setTitleColor(ui::Color::white(1));
    addSubview(close_);
}

void InstagramPopup::layoutSubviews() {
    ui::View::layoutSubviews();
    auto b = bounds();
    // With the 60-point height y is 12, so the 40-point row ends 8 above the bottom; at width 375
    // the text spans 16–241, Follow 251–321 and close 331–371, with Follow's 28-point height
    // centred in the row by the extra 6.
    double y = b.size.height - 48;
    text_->setFrame({16, y, b.size.width - 150, 40});
    follow_->setFrame({b.size.width - 124, y + 6, 70, 28});
    close_->setFrame({b.size.width - 44, y, 40, 40});
}

void InstagramPopup::onClose() {
    if (auto d = delegate.lock())
        d->closeInstagramPopup(*this);
}

void InstagramPopup::onFollowTap() {
    if (auto d = delegate.lock())
        d->followInstagram();
}
