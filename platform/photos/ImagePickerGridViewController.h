#pragma once

#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/collection/CollectionView.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorbel::photos {

class ThumbnailLoader;

// The picker's grid: square thumbnails of the library's pictures in rows of four, newest first. The
// pictures arrive as the folder scan finds them (addImages); thumbnails are decoded off the main thread for
// the cells' pixels, a few at once and the latest shown first, and only those of the cells on screen are
// kept. A tap calls `onPick` with the file; while a picked file is being opened its tile is dimmed under a
// spinner and taps are ignored.
class ImagePickerGridViewController : public ui::ViewController,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegateFlowLayout {
public:
    // An empty grid waiting for the scan's pictures.
    static std::shared_ptr<ImagePickerGridViewController> make();

    std::function<void(const std::filesystem::path&)> onPick;
    std::function<void()> onCancel;
    const std::vector<PhotoLibrary::LibraryImage>& images() const { return images_; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return grid_; }

    // More pictures from the scan, merged in the library's order.
    void addImages(std::vector<PhotoLibrary::LibraryImage> found);
    // The scan is over: an empty library says so.
    void finishScan();
    bool isScanning() const { return scanning_; }
    // The file being opened, whose tile shows progress; nullopt when none.
    void setOpening(std::optional<std::filesystem::path> file);
    const std::optional<std::filesystem::path>& opening() const { return opening_; }
    // Thumbnails held, decoded or waiting to be: those of the cells on screen.
    std::size_t keptThumbnails() const;
    // The picker is closing: the thumbnails waiting to be decoded are dropped, those being decoded are not
    // shown, and no more are asked for until resumeThumbnails (the picker shown again).
    void stopThumbnails();
    void resumeThumbnails();
    std::shared_ptr<ThumbnailLoader> thumbnailLoader() const { return loader_; }

    ~ImagePickerGridViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(images_.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&,
                                                        ui::IndexPath indexPath) override;
    void didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    void didEndDisplaying(ui::CollectionView&, ui::CollectionViewCell&, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                        ui::IndexPath) override;

protected:
    ImagePickerGridViewController() = default;

private:
    void requestThumbnail(const std::filesystem::path& file);
    void forget(const std::filesystem::path& file);
    void deliver(const std::filesystem::path& file, std::shared_ptr<const graphics::Image> thumbnail);
    int thumbnailPixels();
    void showOpening(ui::CollectionViewCell& cell, bool shown);

    std::vector<PhotoLibrary::LibraryImage> images_;
    std::map<std::filesystem::path, std::size_t> indexOf_;
    std::shared_ptr<ui::CollectionView> grid_;
    std::shared_ptr<ThumbnailLoader> loader_;
    // Shown cells' files: decoded (with their thumbnail) or waiting (without).
    std::map<std::filesystem::path, std::shared_ptr<const graphics::Image>> thumbnails_;
    std::shared_ptr<ui::View> emptyNote_;
    std::optional<std::filesystem::path> opening_;
    bool scanning_ = true;
    bool reloading_ = false;
    bool thumbnailsStopped_ = false;
};

} // namespace quorbel::photos
