/*
 * Builds the grid cell for a stock photo: a full-size picture with a translucent strip along the
 * bottom that shows the photographer's name. make() builds both subviews and keeps only weak
 * references to them, since the content view owns them. configure fills them in from an
 * UnsplashPhoto, and the owner sets onUser to handle taps on the strip.
 */
#include "ImageSources/UnsplashPhotoCell.h"

#include "ImageSources/StockThumbnail.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"

using namespace quorbel;

std::shared_ptr<UnsplashPhotoCell> UnsplashPhotoCell::make() {
    auto cell = std::shared_ptr<UnsplashPhotoCell>(new UnsplashPhotoCell());
    auto picture = std::make_shared<ui::ImageView>();
    picture->setContentMode(ui::ContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setBackgroundColor(ui::Color::white(0.93));
    cell->contentView()->addSubview(picture);
    auto user = ui::Button::make(ui::ButtonType::custom);
    user->setTitleColor(ui::Color::white());
    user->titleLabel()->setFont(ui::Font::boldSystemFont(11));
    user->setBackgroundColor(ui::Color{0, 0, 0, 0.35});
    // The tap closure captures the cell weakly, because the cell owns the button and the button
    // owns the closure.
    std::weak_ptr<UnsplashPhotoCell> weakCell = cell;
    user->addTarget(
        [weakCell](ui::Control&) {
            // A tap does nothing when no onUser is set, which is the case after prepareForReuse
            // until the owner sets it again.
            if (auto strong = weakCell.lock(); strong && strong->onUser)
                strong->onUser();
        },
        ui::ControlEvent::touchUpInside);
    cell->contentView()->addSubview(user);
    cell->imageView = picture;
    cell->userButton = user;
    return cell;
}

void UnsplashPhotoCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const auto size = contentView()->bounds().size;
    if (auto picture = imageView.lock())
        picture->setFrame(ui::Rect(0, 0, size.width, size.height));
    if (auto user = userButton.lock())
        user->setFrame(ui::Rect(0, size.height - 22, size.width, 22));
}

void UnsplashPhotoCell::configure(const UnsplashPhoto& photo, net::PixelSize pixels) {
    if (auto user = userButton.lock())
        user->setTitle(photo.user.name.empty() ? photo.user.username : photo.user.name);
    if (auto picture = imageView.lock())
        showStockThumbnail(picture, photo.url(UnsplashPhotoSize::small), pixels);
}

void UnsplashPhotoCell::prepareForReuse() {
    CollectionViewCell::prepareForReuse();
    // Clearing the handler keeps a reused cell from running the action of the photo it showed
    // before.
    onUser = nullptr;
}
