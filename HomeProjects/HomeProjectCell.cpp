/*
 * Builds a grid cell with a project preview filling its rounded content view, a date strip along
 * the bottom and a "•••" options button at the top right. Taps on that button reach the delegate
 * through onOptions.
 */
#include "HomeProjects/HomeProjectCell.h"

#include "HomeProjects/ControlActions.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::shared_ptr<HomeProjectCell> HomeProjectCell::make() {
    auto cell = std::shared_ptr<HomeProjectCell>(new HomeProjectCell());
    // Subviews are built after construction because wiring the button needs shared_from_this,
    // which works only once a shared_ptr owns the cell.
    cell->awakeFromNib();
    return cell;
}

HomeProjectCell::HomeProjectCell() : ui::CollectionViewCell(ui::Rect{0, 0, 160, 160}) {}

void HomeProjectCell::awakeFromNib() {
    auto content = contentView();
    content->setClipsToBounds(true);
    content->setCornerRadius(6);
    image_ = std::make_shared<ui::ImageView>();
    image_->setContentMode(ui::ContentMode::scaleAspectFill);
    image_->setClipsToBounds(true);
    content->addSubview(image_);
    date_ = std::make_shared<ui::Label>();
    date_->setFont(ui::Font::systemFont(11));
    date_->setTextColor(ui::Color::white(1));
    date_->setBackgroundColor(ui::Color::white(0, 0.35));
    content->addSubview(date_);
    options_ = ui::Button::make();
    options_->setTitle("•••");
    options_->setTitleColor(ui::Color::white(1));
    content->addSubview(options_);
    // The button holds the cell weakly, so a tap after the cell is freed does nothing.
    onTouchUpInside(*options_, std::static_pointer_cast<HomeProjectCell>(shared_from_this()),
                    &HomeProjectCell::onOptions);
    imageView = image_;
    dateLabel = date_;
}

void HomeProjectCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    auto b = contentView()->bounds();
    image_->setFrame(b);
    // For a 160-point cell the date strip starts at y = 136 and the button at x = 120.
    date_->setFrame({0, b.size.height - 24, b.size.width, 24});
    options_->setFrame({b.size.width - 40, 0, 40, 32});
}

void HomeProjectCell::onOptions() {
    // Does nothing without a live delegate.
    if (auto d = delegate.lock())
        d->showProjectOptions(*this);
}
