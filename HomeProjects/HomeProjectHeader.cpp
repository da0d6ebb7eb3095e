/*
 * Lays out the projects grid header: a bold localized title on the left and a round "i" button on
 * the right. The button presents a new About screen on the presenter the delegate supplies.
 */
#include "HomeProjects/HomeProjectHeader.h"

#include "HomeProjects/About/AboutViewController.h"
#include "HomeProjects/ControlActions.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::shared_ptr<HomeProjectHeader> HomeProjectHeader::make() {
    auto header = std::shared_ptr<HomeProjectHeader>(new HomeProjectHeader());
    // Wiring happens after construction because onTouchUpInside needs a shared_ptr to the header,
    // which it then holds weakly.
    onTouchUpInside(*header->about_, header, &HomeProjectHeader::onAbout);
    return header;
}

HomeProjectHeader::HomeProjectHeader() : ui::CollectionReusableView(ui::Rect{0, 0, 375, 80}) {
    title_ = std::make_shared<ui::Label>();
    title_->setText(foundation::localized("Projects", "projects browser title"));
    title_->setFont(ui::Font::boldSystemFont(30));
    title_->setTextColor(ui::Color::white(1));
    addSubview(title_);
    about_ = ui::Button::make();
    about_->setTitle("i");
    about_->setTitleColor(ui::Color::white(1));
    about_->setBorderWidth(1.5);
    about_->setBorderColor(ui::Color::white(1));
    about_->setCornerRadius(15);
    addSubview(about_);
}

void HomeProjectHeader::layoutSubviews() {
    ui::CollectionReusableView::layoutSubviews();
    auto b = bounds();
    // Both stay within the top 60 points, the band the one-time follow banner covers, so the banner hides
    // them whole rather than cutting them across.
    title_->setFrame({16, 8, b.size.width - 66, 44});
    // At the default 375-point width the title spans x 16 to 325 and the button 329 to 359,
    // leaving 4 points between them.
    about_->setFrame({b.size.width - 46, 15, 30, 30});
}

void HomeProjectHeader::onAbout() {
    auto d = delegate.lock();
    // Does nothing without a live delegate or when the delegate supplies no presenter.
    if (!d)
        return;
    if (auto presenter = d->aboutPresenter())
        presenter->present(AboutViewController::make(), true);
}
