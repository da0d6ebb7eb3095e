#pragma once

#include "ImageSources/PixabayRequest.h"
#include "ImageSources/WaterfallLayout.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/controls/SearchBar.h"

#include <memory>

namespace quorbel::foundation {
struct Notification;
}
namespace quorbel::ui {
class ActivityIndicatorView;
class BarButtonItem;
class Label;
} // namespace quorbel::ui

class PixabayPickerViewController;

// The grid screen's reports to the picker around it.
class PixabayPickerViewControllerDelegate {
public:
    virtual ~PixabayPickerViewControllerDelegate() = default;
    virtual void pickerDidSelectImage(PixabayPickerViewController& controller, const PixabayImage& image) = 0;
    virtual void pickerDidCancel(PixabayPickerViewController& controller) = 0;
};

// The stock-image search screen: a search bar, a two-column waterfall grid of previews and a spinner
// while the first results load. Each search replaces the request and cancels the old one; late answers of a
// replaced request change nothing. A search without hits leaves the grid empty and stops the spinner,
// without a word. A failed search prints "ERROR: " and its description, stops the spinner and says so over
// the grid (a spinner left turning would never stop); the next search clears the message.
class PixabayPickerViewController : public quorbel::ui::ViewController,
                                    public quorbel::ui::SearchBarDelegate,
                                    public quorbel::ui::CollectionViewDataSource,
                                    public quorbel::ui::CollectionViewDelegate,
                                    public PixabayRequestDelegate,
                                    public WaterfallLayoutDelegate {
public:
    static std::shared_ptr<PixabayPickerViewController> make();

    std::weak_ptr<PixabayPickerViewControllerDelegate> delegate;
    std::shared_ptr<PixabayRequest> pixabayRequest;
    std::shared_ptr<quorbel::ui::BarButtonItem> cancelBarButtonItem();
    std::shared_ptr<quorbel::ui::SearchController> searchController();
    std::shared_ptr<WaterfallLayout> layout();
    std::shared_ptr<quorbel::ui::CollectionView> collectionView();
    std::shared_ptr<quorbel::ui::ActivityIndicatorView> spinner;
    // The line over the empty grid when a search fails; hidden otherwise.
    std::shared_ptr<quorbel::ui::Label> messageLabel;

    void viewDidLoad() override;
    virtual void setupSearchController();
    virtual void setupCollectionView();
    virtual void setupSpinner();
    virtual void setupMessageLabel();
    virtual void refresh();
    virtual void keyboardWillShowNotification(const quorbel::foundation::Notification& notification);
    virtual void keyboardWillHideNotification(const quorbel::foundation::Notification& notification);
    // A size change (window resize): the grid's layout follows the new width.
    void viewWillTransitionToSize(quorbel::ui::Size size) override;
    void cancelBarButtonTapped(quorbel::ui::BarButtonItem& sender);

    void searchBarSearchButtonClicked(quorbel::ui::SearchBar& searchBar) override;

    int numberOfItems(quorbel::ui::CollectionView&, int section) override;
    std::shared_ptr<quorbel::ui::CollectionViewCell> cellForItem(quorbel::ui::CollectionView&,
                                                                 quorbel::ui::IndexPath indexPath) override;
    void didSelectItem(quorbel::ui::CollectionView&, quorbel::ui::IndexPath indexPath) override;

    void requestWillFetch(PixabayRequest& request) override;
    void requestDidFetch(PixabayRequest& request, const std::vector<PixabayImage>& batch) override;
    void requestDidFail(const quorbel::net::URLError& error) override;

    WaterfallLayout::Layout collectionViewLayoutForSection(int section) override;
    quorbel::ui::Size sizeForItem(quorbel::ui::CollectionView&, WaterfallLayout&,
                                  quorbel::ui::IndexPath) override;

protected:
    PixabayPickerViewController();

private:
    std::shared_ptr<PixabayPickerViewController> self();
    void setBottomInset(double bottom, double duration);
    void showMessage(const std::string& text);

    std::shared_ptr<quorbel::ui::BarButtonItem> cancelBarButtonItem_;
    std::shared_ptr<quorbel::ui::SearchController> searchController_;
    std::shared_ptr<WaterfallLayout> layout_;
    std::shared_ptr<quorbel::ui::CollectionView> collectionView_;
};
