#include "ImageSources/PixabayCollectionViewCell.h"

#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/ImageView.h"

using namespace quorbel;

std::shared_ptr<PixabayCollectionViewCell> PixabayCollectionViewCell::loadFromNib() {
    auto cell = std::shared_ptr<PixabayCollectionViewCell>(new PixabayCollectionViewCell());
    auto picture = std::make_shared<ui::ImageView>();
    picture->setContentMode(ui::ContentMode::scaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setBackgroundColor(ui::Color::white(0.93));
    picture->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight);
    picture->setFrame(cell->contentView()->bounds());
    cell->contentView()->addSubview(picture);
    cell->imageView = picture;
    return cell;
}

void PixabayCollectionViewCell::configure(const std::optional<std::string>& url) {
    auto picture = imageView.lock();
    if (!picture)
        return;
    picture->setImage(nullptr);
    auto loader = net::RemoteImageLoader::shared();
    if (!url) {
        loader->cancel(picture.get());
        return;
    }
    std::weak_ptr<ui::ImageView> weakPicture = picture;
    loader->load(picture, net::URL::make(*url), [weakPicture](auto image) {
        if (auto view = weakPicture.lock())
            view->setImage(image);
    });
}
