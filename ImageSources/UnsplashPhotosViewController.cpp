/*
 * Runs the picker's search screen. It owns the search bar, the grid, the spinner and the message
 * label, one UnsplashRequest in flight, and the current page of photos. viewDidLoad builds the
 * views and starts an empty search. Each search cancels the previous request, empties the grid and
 * starts the spinner; show() then fills the grid, or reveals the failure message, when the
 * matching answer arrives. The controller is also the grid's data source and delegate and the
 * waterfall layout's delegate, so counting, cell setup, sizing and picking all index into photos_.
 */
#include "ImageSources/UnsplashPhotosViewController.h"

#include "ImageSources/StockSearch.h"
#include "ImageSources/StockThumbnail.h"
#include "ImageSources/UnsplashPhotoCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/layout/LayoutConstraint.h"

using namespace quorbel;

std::shared_ptr<UnsplashPhotosViewController>
UnsplashPhotosViewController::make(UnsplashPhotoPickerConfiguration configuration) {
    return std::shared_ptr<UnsplashPhotosViewController>(
        new UnsplashPhotosViewController(std::move(configuration)));
}

void UnsplashPhotosViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white());
    auto self = std::static_pointer_cast<UnsplashPhotosViewController>(shared_from_this());
    std::weak_ptr<UnsplashPhotosViewController> weakSelf = self;
    auto item = ui::navigationItem(*this);
    item->setTitle("Unsplash");
    // The cancel button holds the controller weakly, so the navigation item, which the controller
    // owns, does not keep it alive.
    item->setLeftBarButtonItem(ui::BarButtonItem::make(ui::BarButtonSystemItem::cancel, [weakSelf](auto&) {
        if (auto strong = weakSelf.lock(); strong && strong->onCancel)
            strong->onCancel();
    }));
    makeViews();
    // An empty query asks for the latest photos rather than a search.
    search("");
}

void UnsplashPhotosViewController::makeViews() {
    auto self = std::static_pointer_cast<UnsplashPhotosViewController>(shared_from_this());
    searchBar_ = ui::SearchBar::make();
    searchBar_->delegate = self;
    searchBar_->setPlaceholder(
        foundation::localized("Search photos", "search field of the stock-photo picker"));
    searchBar_->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
    layout_ = WaterfallLayout::make();
    layout_->delegate = self;
    grid_ = std::make_shared<ui::CollectionView>(ui::Rect(), layout_);
    grid_->setBackgroundColor(ui::Color::white());
    // The "cell" identifier registered here is the one cellForItem dequeues, and the factory makes
    // every such cell an UnsplashPhotoCell.
    grid_->registerCell([] { return UnsplashPhotoCell::make(); }, "cell");
    grid_->setDataSource(self);
    grid_->setDelegate(self);
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::medium);
    message_ = makeStockSearchMessageLabel();
    // The views are placed by the constraints below instead of autoresizing masks, so the flag is
    // cleared on each view before it joins the hierarchy.
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{searchBar_, grid_, spinner_, message_}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        this->view()->addSubview(view);
    }
    auto root = view();
    // The search bar is pinned to the top at a fixed height and the grid fills the rest. The
    // spinner and the message are centred on the grid; the message is 32 narrower than the grid,
    // 16 on each side, and 30 tall.
    ui::LayoutConstraint::activate({
        searchBar_->topAnchor().constraintEqualTo(root->topAnchor()),
        searchBar_->leftAnchor().constraintEqualTo(root->leftAnchor()),
        searchBar_->rightAnchor().constraintEqualTo(root->rightAnchor()),
        searchBar_->heightAnchor().constraintEqualToConstant(ui::SearchBar::kHeight),
        grid_->topAnchor().constraintEqualTo(searchBar_->bottomAnchor()),
        grid_->leftAnchor().constraintEqualTo(root->leftAnchor()),
        grid_->rightAnchor().constraintEqualTo(root->rightAnchor()),
        grid_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        spinner_->centerXAnchor().constraintEqualTo(grid_->centerXAnchor()),
        spinner_->centerYAnchor().constraintEqualTo(grid_->centerYAnchor()),
        message_->centerXAnchor().constraintEqualTo(grid_->centerXAnchor()),
        message_->centerYAnchor().constraintEqualTo(grid_->centerYAnchor()),
        message_->widthAnchor().constraintEqualTo(grid_->widthAnchor(), 1, -32),
        message_->heightAnchor().constraintEqualToConstant(30),
    });
}

void UnsplashPhotosViewController::search(const std::string& query) {
    // Cancelling stops the older transfer, and a cancelled fetch reports nothing. Any answer that
    // still arrives is dropped by show's identity check.
    if (request_)
        request_->cancel();
    request_ = UnsplashRequest::make(configuration_.apiURL, configuration_.accessKey, query);
    // The old page is cleared and reloaded at once, so numberOfItems, sizeForItem and cellForItem
    // read an empty page while the new one loads, not the replaced one.
    photos_.clear();
    grid_->reloadData();
    message_->setHidden(true);
    spinner_->startAnimating();
    std::weak_ptr<UnsplashPhotosViewController> weakSelf =
        std::static_pointer_cast<UnsplashPhotosViewController>(shared_from_this());
    // The closure keeps its own request pointer so show can tell which search the answer belongs
    // to. It holds the controller weakly, so an answer that arrives after the screen is gone does
    // nothing.
    auto request = request_;
    request_->fetch([weakSelf, request](const auto& photos, const auto& error) {
        if (auto self = weakSelf.lock())
            self->show(request, photos, error);
    });
}

void UnsplashPhotosViewController::show(const std::shared_ptr<UnsplashRequest>& request,
                                        const std::optional<std::vector<UnsplashPhoto>>& photos,
                                        const std::optional<net::URLError>& error) {
    // Only the current request's answer stops the spinner; answers to replaced searches are
    // ignored.
    if (request != request_)
        return;
    spinner_->stopAnimating();
    // On failure photos_ stays empty, as search left it, and the message appears. A valid but
    // empty page leaves the grid empty and shows no message.
    if (error || !photos) {
        message_->setText(stockSearchFailureText());
        message_->setHidden(false);
        return;
    }
    photos_ = *photos;
    grid_->reloadData();
}

void UnsplashPhotosViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
    // A bar without text searches with an empty query, which loads the latest photos again.
    search(bar.text().value_or(""));
}

std::shared_ptr<ui::CollectionViewCell> UnsplashPhotosViewController::cellForItem(ui::CollectionView& grid,
                                                                                  ui::IndexPath indexPath) {
    auto cell = grid.dequeueReusableCell("cell", indexPath);
    // The index comes from the grid, whose item count numberOfItems reports as photos_.size().
    const auto& photo = photos_[static_cast<std::size_t>(indexPath.item)];
    if (auto photoCell = std::dynamic_pointer_cast<UnsplashPhotoCell>(cell)) {
        photoCell->configure(photo, stockCellPixelSize(grid, indexPath));
        std::weak_ptr<UnsplashPhotosViewController> weakSelf =
            std::static_pointer_cast<UnsplashPhotosViewController>(shared_from_this());
        // The closure is replaced on every configure and holds a copy of this photo's user, so a
        // reused cell reports the photographer of the photo it now shows. It holds the controller
        // weakly so the cell does not keep it alive.
        photoCell->onUser = [weakSelf, user = photo.user] {
            if (auto self = weakSelf.lock(); self && self->onUser)
                self->onUser(user);
        };
    }
    return cell;
}

void UnsplashPhotosViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
    if (onPick)
        onPick(photos_[static_cast<std::size_t>(indexPath.item)]);
}

WaterfallLayout::Layout UnsplashPhotosViewController::collectionViewLayoutForSection(int) {
    // Every section has two columns, balanced: each item goes into whichever column is currently
    // shortest.
    return WaterfallLayout::Layout::waterfall(2, WaterfallLayout::DistributionMethod::balanced);
}

ui::Size UnsplashPhotosViewController::sizeForItem(ui::CollectionView& grid, WaterfallLayout&,
                                                   ui::IndexPath indexPath) {
    // Only the aspect ratio matters here, because the layout rescales the answer to the column
    // width. Example: a 375-wide grid and a 4000x3000 photo give 375x281.25; a 182-wide column
    // then gets floor(281.25*182/375) = 136.
    const auto size = photos_[static_cast<std::size_t>(indexPath.item)].size;
    const double width = grid.frame().size.width;
    // A photo with no width gets height 0 instead of a division by zero.
    if (size.width <= 0)
        return {width, 0};
    return {width, width * size.height / size.width};
}
