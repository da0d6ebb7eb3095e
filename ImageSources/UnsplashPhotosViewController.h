#pragma once

#include "ImageSources/UnsplashPhotoPicker.h"
#include "ImageSources/UnsplashRequest.h"
#include "ImageSources/WaterfallLayout.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/controls/SearchBar.h"

#include <functional>
#include <memory>
#include <vector>

namespace quorbel::ui {
class ActivityIndicatorView;
class Label;
} // namespace quorbel::ui

// The stock-photo picker's screen: a search bar, a two-column waterfall grid with the photographers'
// names, a spinner while a page loads and a message when it fails (a page without photos says nothing). It
// opens on the latest photos; each search replaces the page and cancels the replaced request, whose answer
// would be ignored. Search keeps the keyboard up for the next query.
class UnsplashPhotosViewController : public quorbel::ui::ViewController,
                                     public quorbel::ui::SearchBarDelegate,
                                     public quorbel::ui::CollectionViewDataSource,
                                     public quorbel::ui::CollectionViewDelegate,
                                     public WaterfallLayoutDelegate {
public:
    static std::shared_ptr<UnsplashPhotosViewController> make(UnsplashPhotoPickerConfiguration configuration);

    std::function<void(const UnsplashPhoto&)> onPick;
    std::function<void(const UnsplashUser&)> onUser;
    std::function<void()> onCancel;

    const std::vector<UnsplashPhoto>& photos() const { return photos_; }
    std::shared_ptr<quorbel::ui::CollectionView> collectionView() const { return grid_; }
    std::shared_ptr<quorbel::ui::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<quorbel::ui::ActivityIndicatorView> spinner() const { return spinner_; }
    std::shared_ptr<quorbel::ui::Label> messageLabel() const { return message_; }

    void search(const std::string& query);

    void viewDidLoad() override;
    void searchBarSearchButtonClicked(quorbel::ui::SearchBar& bar) override;
    int numberOfItems(quorbel::ui::CollectionView&, int) override { return static_cast<int>(photos_.size()); }
    std::shared_ptr<quorbel::ui::CollectionViewCell> cellForItem(quorbel::ui::CollectionView&,
                                                                 quorbel::ui::IndexPath indexPath) override;
    void didSelectItem(quorbel::ui::CollectionView&, quorbel::ui::IndexPath indexPath) override;
    WaterfallLayout::Layout collectionViewLayoutForSection(int) override;
    quorbel::ui::Size sizeForItem(quorbel::ui::CollectionView&, WaterfallLayout&,
                                  quorbel::ui::IndexPath) override;

protected:
    explicit UnsplashPhotosViewController(UnsplashPhotoPickerConfiguration configuration)
        : configuration_(std::move(configuration)) {}

private:
    void makeViews();
    void show(const std::shared_ptr<UnsplashRequest>& request,
              const std::optional<std::vector<UnsplashPhoto>>& photos,
              const std::optional<quorbel::net::URLError>& error);

    UnsplashPhotoPickerConfiguration configuration_;
    std::shared_ptr<UnsplashRequest> request_;
    std::vector<UnsplashPhoto> photos_;
    std::shared_ptr<WaterfallLayout> layout_;
    std::shared_ptr<quorbel::ui::CollectionView> grid_;
    std::shared_ptr<quorbel::ui::SearchBar> searchBar_;
    std::shared_ptr<quorbel::ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<quorbel::ui::Label> message_;
};
