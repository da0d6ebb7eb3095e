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

// The picker's grid: square thumbnails of the library's pictures in rows of four, made off the main
// thread. A tap calls `onPick` with the file.
class ImagePickerGridViewController : public ui::ViewController,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegateFlowLayout {
public:
    static std::shared_ptr<ImagePickerGridViewController>
    make(std::vector<PhotoLibrary::LibraryImage> images);

    std::function<void(const std::filesystem::path&)> onPick;
    std::function<void()> onCancel;
    const std::vector<PhotoLibrary::LibraryImage>& images() const { return images_; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return grid_; }

    void loadView() override;
    void viewDidLoad() override;

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(images_.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&,
                                                        ui::IndexPath indexPath) override;
    void didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                        ui::IndexPath) override;

protected:
    explicit ImagePickerGridViewController(std::vector<PhotoLibrary::LibraryImage> images)
        : images_(std::move(images)) {}

private:
    void loadThumbnail(std::size_t index);

    std::vector<PhotoLibrary::LibraryImage> images_;
    std::shared_ptr<ui::CollectionView> grid_;
    std::map<std::size_t, std::shared_ptr<const graphics::Image>> thumbnails_;
    std::map<std::size_t, bool> requested_;
};

} // namespace quorbel::photos
