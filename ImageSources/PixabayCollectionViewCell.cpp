/*
 * Builds the stock-grid cell with its clipped, aspect-filled picture and passes each configuration
 * to the shared thumbnail loader.
 */
#include "ImageSources/PixabayCollectionViewCell.h"

#include "ImageSources/StockThumbnail.h"
#include "platform/ui/ImageView.h"

using namespace quorbel;

std::shared_ptr<PixabayCollectionViewCell> PixabayCollectionViewCell::loadFromNib() {
    auto cell = std::shared_ptr<PixabayCollectionViewCell>(new PixabayCollectionViewCell());
    auto picture = std::make_shared<ui::ImageView>();
    picture->setContentMode(ui::ContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setBackgroundColor(ui::Color::white(0.93));
    picture->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    // The picture starts at the content view's bounds and has flexible width and height, so it
    // keeps filling the cell when the cell is resized.
    picture->setFrame(cell->contentView()->bounds());
    cell->contentView()->addSubview(picture);
    cell->imageView = picture;
    return cell;
}

void PixabayCollectionViewCell::configure(const std::optional<std::string>& url, net::PixelSize pixels) {
    // Once the image view is gone, configuring does nothing.
    if (auto picture = imageView.lock())
        showStockThumbnail(picture, url, pixels);
}
