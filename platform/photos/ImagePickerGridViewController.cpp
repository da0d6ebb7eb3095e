#include "platform/photos/ImagePickerGridViewController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageTransform.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"
#include "platform/ui/containers/NavigationController.h"

#include <algorithm>

namespace quorbel::photos {

namespace {
constexpr int columns = 4;
constexpr double gap = 2;
constexpr int thumbnailSide = 160;
constexpr int pictureTag = 7;
} // namespace

std::shared_ptr<ImagePickerGridViewController>
ImagePickerGridViewController::make(std::vector<PhotoLibrary::LibraryImage> images) {
    return std::shared_ptr<ImagePickerGridViewController>(
        new ImagePickerGridViewController(std::move(images)));
}

void ImagePickerGridViewController::loadView() {
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->minimumLineSpacing = gap;
    layout->minimumInteritemSpacing = gap;
    grid_ = std::make_shared<ui::CollectionView>(ui::Rect(0, 0, 375, 600), layout);
    grid_->setBackgroundColor(ui::Color::white());
    setView(grid_);
}

void ImagePickerGridViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    title = foundation::localized("Photos", "opens the photos app");
    auto self = std::static_pointer_cast<ImagePickerGridViewController>(shared_from_this());
    std::weak_ptr<ImagePickerGridViewController> weakSelf = self;
    auto item = ui::navigationItem(*this);
    item->setTitle(title);
    item->setRightBarButtonItem(ui::BarButtonItem::make(ui::BarButtonSystemItem::cancel, [weakSelf](auto&) {
        if (auto strong = weakSelf.lock(); strong && strong->onCancel)
            strong->onCancel();
    }));
    grid_->registerCell(
        [] {
            auto cell = std::make_shared<ui::CollectionViewCell>();
            auto picture = std::make_shared<ui::ImageView>();
            picture->setTag(pictureTag);
            picture->setContentMode(ui::ContentMode::scaleAspectFill);
            picture->setClipsToBounds(true);
            picture->setBackgroundColor(ui::Color::white(0.9));
            picture->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth |
                                         ui::AutoresizingMask::flexibleHeight);
            picture->setFrame(cell->contentView()->bounds());
            cell->contentView()->addSubview(picture);
            return cell;
        },
        "cell");
    grid_->setDataSource(self);
    grid_->setDelegate(self);
    if (images_.empty()) {
        auto empty = std::make_shared<ui::Label>(ui::Rect(0, 40, 375, 30));
        empty->setText(foundation::localized("No photos", "the photo library folder is empty"));
        empty->setTextAlignment(ui::TextAlignment::center);
        empty->setTextColor(ui::Color::systemGray());
        empty->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth);
        grid_->addSubview(empty);
    }
}

std::optional<ui::Size> ImagePickerGridViewController::sizeForItem(ui::CollectionView& grid,
                                                                   ui::CollectionViewLayout&, ui::IndexPath) {
    const double side = std::floor((grid.bounds().size.width - gap * (columns - 1)) / columns);
    return ui::Size{side, side};
}

std::shared_ptr<ui::CollectionViewCell> ImagePickerGridViewController::cellForItem(ui::CollectionView& grid,
                                                                                   ui::IndexPath indexPath) {
    auto cell = grid.dequeueReusableCell("cell", indexPath);
    const auto index = static_cast<std::size_t>(indexPath.item);
    if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(pictureTag))) {
        auto found = thumbnails_.find(index);
        picture->setImage(found == thumbnails_.end() ? nullptr : found->second);
    }
    if (!thumbnails_.count(index))
        loadThumbnail(index);
    return cell;
}

void ImagePickerGridViewController::loadThumbnail(std::size_t index) {
    if (requested_[index])
        return;
    requested_[index] = true;
    std::weak_ptr<ImagePickerGridViewController> weakSelf =
        std::static_pointer_cast<ImagePickerGridViewController>(shared_from_this());
    const auto path = images_[index].path;
    foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated)->async([weakSelf, path, index] {
        auto image = graphics::fixedOrientation(graphics::imageWithContentsOfFile(path));
        std::shared_ptr<const graphics::Image> thumbnail;
        if (image) {
            const double f = static_cast<double>(thumbnailSide) / std::min(image->width(), image->height());
            thumbnail =
                f < 1 ? graphics::scaledToSize(*image, std::max(1, static_cast<int>(image->width() * f)),
                                               std::max(1, static_cast<int>(image->height() * f)),
                                               graphics::Interpolation::low)
                      : image;
        }
        foundation::DispatchQueue::main()->async([weakSelf, index, thumbnail] {
            auto self = weakSelf.lock();
            if (!self || !thumbnail)
                return;
            self->thumbnails_[index] = thumbnail;
            if (auto cell = self->grid_->cellForItem(ui::IndexPath(static_cast<int>(index), 0)))
                if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(pictureTag)))
                    picture->setImage(thumbnail);
        });
    });
}

void ImagePickerGridViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
    if (onPick)
        onPick(images_[static_cast<std::size_t>(indexPath.item)].path);
}

} // namespace quorbel::photos
