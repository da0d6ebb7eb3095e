/*
 * Shows library images as a grid of square tiles in isNewerLibraryImage order, loading thumbnails
 * on demand and marking the tile being opened. addImages merges each scanned batch into images_
 * and rebuilds the path-to-index map; cellForItem asks the ThumbnailLoader for any file with no
 * entry in thumbnails_, and deliver fills the entry and the on-screen cell when the result
 * arrives. A null entry marks a request still out; a cell that stops displaying drops its entry
 * and withdraws the request. stopThumbnails and resumeThumbnails pause and restart loading, and
 * setOpening shows a dimmed spinner over one tile.
 */
#include "platform/photos/ImagePickerGridViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/photos/ThumbnailLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quorbel::photos {

namespace {
// With a 375-point-wide grid each tile side is floor((375 - 2*3) / 4) = 92 points.
constexpr int columns = 4;
constexpr double gap = 2;
// Tags by which a reused cell's picture view and opening overlay are found again.
constexpr int pictureTag = 7;
constexpr int openingTag = 8;
} // namespace

std::shared_ptr<ImagePickerGridViewController> ImagePickerGridViewController::make() {
    return std::shared_ptr<ImagePickerGridViewController>(new ImagePickerGridViewController());
}

ImagePickerGridViewController::~ImagePickerGridViewController() {
    // Withdraws every request still out, so the loader does no more work for a grid that is gone.
    if (loader_)
        loader_->withdrawAll();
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
    // The callback reaches the grid only through a weak pointer, so a pending thumbnail does not
    // keep the grid alive.
    loader_ = ThumbnailLoader::make([weakSelf](const std::filesystem::path& file, auto thumbnail) {
        if (auto strong = weakSelf.lock())
            strong->deliver(file, std::move(thumbnail));
    });
    auto item = ui::navigationItem(*this);
    item->setTitle(title);
    item->setRightBarButtonItem(ui::BarButtonItem::make(ui::BarButtonSystemItem::cancel, [weakSelf](auto&) {
        if (auto strong = weakSelf.lock(); strong && strong->onCancel)
            strong->onCancel();
    }));
    // Each new cell gets a full-size picture view and a hidden dark overlay with a centred
    // spinner; the autoresizing masks keep both filling the cell and the spinner centred as the
    // cell resizes.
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
            auto opening = std::make_shared<ui::View>(cell->contentView()->bounds());
            opening->setTag(openingTag);
            opening->setHidden(true);
            opening->setBackgroundColor(ui::Color::black().withAlphaComponent(0.4));
            opening->setAutoresizingMask(picture->autoresizingMask());
            auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::large);
            spinner->color = ui::Color::white();
            spinner->setFrame(ui::Rect({0, 0}, spinner->intrinsicContentSize()));
            spinner->setCenter({opening->bounds().size.width / 2, opening->bounds().size.height / 2});
            spinner->setAutoresizingMask(
                ui::AutoresizingMask::flexibleLeftMargin | ui::AutoresizingMask::flexibleRightMargin |
                ui::AutoresizingMask::flexibleTopMargin | ui::AutoresizingMask::flexibleBottomMargin);
            opening->addSubview(spinner);
            cell->contentView()->addSubview(opening);
            return cell;
        },
        "cell");
    grid_->setDataSource(self);
    grid_->setDelegate(self);
    // When the scan was marked finished before the view loaded, finishScan had no grid then, so
    // the empty note is added now.
    if (!scanning_)
        finishScan();
}

void ImagePickerGridViewController::addImages(std::vector<PhotoLibrary::LibraryImage> found) {
    if (found.empty())
        return;
    // Both lists are kept in isNewerLibraryImage order, so a sorted batch merges in one pass; with
    // dates as numbers, [5,3] merged with [4,1] gives [5,4,3,1].
    std::sort(found.begin(), found.end(), isNewerLibraryImage);
    std::vector<PhotoLibrary::LibraryImage> merged;
    merged.reserve(images_.size() + found.size());
    std::merge(std::make_move_iterator(images_.begin()), std::make_move_iterator(images_.end()),
               std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
               std::back_inserter(merged), isNewerLibraryImage);
    images_ = std::move(merged);
    // A merge can shift any index, so the whole map is rebuilt.
    indexOf_.clear();
    for (std::size_t i = 0; i < images_.size(); ++i)
        indexOf_.emplace(images_[i].path, i);
    if (!grid_)
        return;
    // The cells come back at once for the new order; what they show is kept meanwhile, and what no longer
    // shows is let go below.
    reloading_ = true;
    // reloading_ keeps didEndDisplaying from forgetting thumbnails of cells that are only being
    // rebuilt.
    grid_->reloadData();
    reloading_ = false;
    // Layout is forced so cellForItem below sees which items are on screen under the new order;
    // entries of the others are collected first and forgotten after the loop, since forget erases
    // from thumbnails_.
    grid_->layoutIfNeeded();
    std::vector<std::filesystem::path> gone;
    for (const auto& [file, thumbnail] : thumbnails_) {
        const auto at = indexOf_.find(file);
        if (at == indexOf_.end() || !grid_->cellForItem(ui::IndexPath(static_cast<int>(at->second), 0)))
            gone.push_back(file);
    }
    for (const auto& file : gone)
        forget(file);
}

void ImagePickerGridViewController::finishScan() {
    scanning_ = false;
    // Adds the note once, and only when the grid exists and no image has arrived.
    if (!grid_ || !images_.empty() || emptyNote_)
        return;
    auto empty = std::make_shared<ui::Label>(ui::Rect(0, 40, grid_->bounds().size.width, 30));
    empty->setText(foundation::localized("No photos", "the photo library folder is empty"));
    empty->setTextAlignment(ui::TextAlignment::center);
    empty->setTextColor(ui::Color::systemGray());
    empty->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth);
    grid_->addSubview(empty);
    emptyNote_ = empty;
}

std::size_t ImagePickerGridViewController::keptThumbnails() const {
    return thumbnails_.size();
}

std::optional<ui::Size> ImagePickerGridViewController::sizeForItem(ui::CollectionView& grid,
                                                                   ui::CollectionViewLayout&, ui::IndexPath) {
    // The width left after three gaps is split in four and floored to whole points, so four tiles
    // and their gaps fit within the width.
    const double side = std::floor((grid.bounds().size.width - gap * (columns - 1)) / columns);
    return ui::Size{side, side};
}

int ImagePickerGridViewController::thumbnailPixels() {
    const double side = sizeForItem(*grid_, *grid_->collectionViewLayout(), ui::IndexPath(0, 0))->width;
    const double scale = grid_->window() ? grid_->window()->scale() : ui::Screen::main().scale();
    // Pixel side of a thumbnail: 92 points at scale 2 gives 184. The window's scale is used when
    // the grid is in a window, else the main screen's; a zero-width grid gives floor(-1.5) = -2
    // points, so the result is clamped to 1.
    return std::max(1, static_cast<int>(std::ceil(side * scale)));
}

std::shared_ptr<ui::CollectionViewCell> ImagePickerGridViewController::cellForItem(ui::CollectionView& grid,
                                                                                   ui::IndexPath indexPath) {
    // A reused cell may still show another file's picture, so the picture is always set, to null
    // when no thumbnail is kept.
    auto cell = grid.dequeueReusableCell("cell", indexPath);
    const auto& file = images_[static_cast<std::size_t>(indexPath.item)].path;
    const auto found = thumbnails_.find(file);
    if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(pictureTag)))
        picture->setImage(found == thumbnails_.end() ? nullptr : found->second);
    // A kept null entry means a request is already out, so only files with no entry at all are
    // requested.
    if (found == thumbnails_.end())
        requestThumbnail(file);
    showOpening(*cell, opening_ == file);
    return cell;
}

void ImagePickerGridViewController::requestThumbnail(const std::filesystem::path& file) {
    // While stopped no placeholder is added, so resumeThumbnails later finds the file missing and
    // requests it.
    if (thumbnailsStopped_)
        return;
    thumbnails_.emplace(file, nullptr);
    loader_->request(file, thumbnailPixels());
}

void ImagePickerGridViewController::stopThumbnails() {
    thumbnailsStopped_ = true;
    if (loader_)
        loader_->withdrawAll();
    // Drops the placeholders of the withdrawn requests but keeps finished thumbnails; a
    // placeholder left behind would make its file look requested, and it would not be asked for
    // again.
    std::erase_if(thumbnails_, [](const auto& kept) { return kept.second == nullptr; });
}

void ImagePickerGridViewController::resumeThumbnails() {
    if (!thumbnailsStopped_)
        return;
    thumbnailsStopped_ = false;
    if (!grid_)
        return;
    // Only tiles on screen are requested now; the others are requested when their cells are next
    // configured.
    for (const auto& cell : grid_->visibleCells())
        if (const auto at = grid_->indexPath(*cell)) {
            const auto& file = images_[static_cast<std::size_t>(at->item)].path;
            if (!thumbnails_.contains(file))
                requestThumbnail(file);
        }
}

void ImagePickerGridViewController::didEndDisplaying(ui::CollectionView&, ui::CollectionViewCell& cell,
                                                     ui::IndexPath indexPath) {
    if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell.viewWithTag(pictureTag)))
        picture->setImage(nullptr);
    const auto item = static_cast<std::size_t>(indexPath.item);
    // Nothing is forgotten during a reload, or for an index past the end of images_.
    if (!reloading_ && item < images_.size())
        forget(images_[item].path);
}

void ImagePickerGridViewController::forget(const std::filesystem::path& file) {
    thumbnails_.erase(file);
    loader_->withdraw(file);
}

void ImagePickerGridViewController::deliver(const std::filesystem::path& file,
                                            std::shared_ptr<const graphics::Image> thumbnail) {
    auto kept = thumbnails_.find(file);
    // A result for a file already forgotten is dropped, so thumbnails_ holds only requested files;
    // a null result keeps the placeholder, so that file is not requested again.
    if (kept == thumbnails_.end() || !thumbnail)
        return; // scrolled away meanwhile, or not a picture: the cell stays blank
    kept->second = thumbnail;
    const auto at = indexOf_.find(file);
    if (at == indexOf_.end())
        return;
    // Only a cell on screen is updated; a file scrolled into view later is shown from thumbnails_
    // by cellForItem.
    if (auto cell = grid_->cellForItem(ui::IndexPath(static_cast<int>(at->second), 0)))
        if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(pictureTag)))
            picture->setImage(std::move(thumbnail));
}

void ImagePickerGridViewController::setOpening(std::optional<std::filesystem::path> file) {
    opening_ = std::move(file);
    if (!grid_)
        return;
    for (const auto& cell : grid_->visibleCells())
        if (const auto at = grid_->indexPath(*cell))
            showOpening(*cell, opening_ == images_[static_cast<std::size_t>(at->item)].path);
}

void ImagePickerGridViewController::showOpening(ui::CollectionViewCell& cell, bool shown) {
    auto opening = cell.viewWithTag(openingTag);
    // Cells already in the wanted state are skipped, so a running spinner is not restarted.
    if (!opening || opening->isHidden() == !shown)
        return;
    opening->setHidden(!shown);
    for (const auto& view : opening->subviews())
        if (auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(view))
            shown ? spinner->startAnimating() : spinner->stopAnimating();
}

void ImagePickerGridViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
    // Taps are ignored while opening_ is set, so a second photo cannot start decoding before the
    // first is done.
    if (opening_)
        return; // a photo is being opened: the others wait
    if (onPick)
        onPick(images_[static_cast<std::size_t>(indexPath.item)].path);
}

} // namespace quorbel::photos
