/*
 * Runs the stock-image search screen: the search bar hands its text to a fresh PixabayRequest, the
 * request reports back through the PixabayRequestDelegate methods on the main thread, and the grid
 * reads the request's images() as its only data. The waterfall layout asks this controller for
 * each item's size from the same images. Views are built lazily by their getters and wired in
 * viewDidLoad, and they rely on self(), so the controller must be owned by a shared_ptr from
 * make() before any getter runs. Keyboard notifications adjust the grid's bottom inset.
 */
#include "ImageSources/PixabayPickerViewController.h"

#include "ImageSources/PixabayCollectionViewCell.h"
#include "ImageSources/StockSearch.h"
#include "ImageSources/StockThumbnail.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/layout/LayoutConstraint.h"

using namespace quorbel;

// The constructor is protected, so this is the only way to create the controller; shared ownership
// is what lets self() and the lazy getters call shared_from_this.
std::shared_ptr<PixabayPickerViewController> PixabayPickerViewController::make() {
    return std::shared_ptr<PixabayPickerViewController>(new PixabayPickerViewController());
}

PixabayPickerViewController::PixabayPickerViewController()
    : pixabayRequest(PixabayRequest::make("")),
      spinner(std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::medium)),
      messageLabel(makeStockSearchMessageLabel()) {
    // The spinner and label are laid out by constraints in setupSpinner and setupMessageLabel, so
    // their autoresizing masks must not add conflicting ones.
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    spinner->setHidesWhenStopped(true);
    messageLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
}

// Throws if the controller is not yet owned by a shared_ptr, so neither this nor any lazy getter
// can be called from the constructor.
std::shared_ptr<PixabayPickerViewController> PixabayPickerViewController::self() {
    return std::static_pointer_cast<PixabayPickerViewController>(shared_from_this());
}

std::shared_ptr<ui::BarButtonItem> PixabayPickerViewController::cancelBarButtonItem() {
    if (!cancelBarButtonItem_) {
        // The closure captures a weak pointer because the controller owns the item and the item
        // owns the closure; a strong capture would keep all three alive forever.
        std::weak_ptr<PixabayPickerViewController> weakSelf = self();
        cancelBarButtonItem_ =
            ui::BarButtonItem::make(ui::BarButtonSystemItem::done, [weakSelf](ui::BarButtonItem& item) {
                if (auto strong = weakSelf.lock())
                    strong->cancelBarButtonTapped(item);
            });
    }
    return cancelBarButtonItem_;
}

std::shared_ptr<ui::SearchController> PixabayPickerViewController::searchController() {
    if (!searchController_) {
        searchController_ = ui::SearchController::make();
        searchController_->obscuresBackgroundDuringPresentation = false;
        searchController_->hidesNavigationBarDuringPresentation = false;
        auto bar = searchController_->searchBar;
        // The bar's delegate is this controller, which is how searchBarSearchButtonClicked is
        // reached.
        bar->delegate = self();
        bar->setPlaceholder(foundation::localized("Search on Pixabay", "Search on Pixabay"));
        bar->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
    }
    return searchController_;
}

std::shared_ptr<WaterfallLayout> PixabayPickerViewController::layout() {
    if (!layout_)
        layout_ = WaterfallLayout::make();
    return layout_;
}

std::shared_ptr<ui::CollectionView> PixabayPickerViewController::collectionView() {
    if (!collectionView_) {
        // The layout's delegate is set before the grid is built on it, so the first layout pass
        // can already ask for sizeForItem.
        layout()->delegate = self();
        collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect(), layout());
        collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        collectionView_->setDataSource(self());
        collectionView_->setDelegate(self());
        // Cells are made from the nib under the identifier "cell", the same one cellForItem
        // dequeues.
        collectionView_->registerCell([] { return PixabayCollectionViewCell::loadFromNib(); }, "cell");
        collectionView_->contentInsetAdjustmentBehavior =
            ui::ScrollViewContentInsetAdjustmentBehavior::automatic;
        collectionView_->setBackgroundColor(ui::Color::white());
    }
    return collectionView_;
}

void PixabayPickerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white());
    auto center = foundation::NotificationCenter::defaultCenter();
    center->addObserver(self(), &PixabayPickerViewController::keyboardWillShowNotification,
                        ui::Keyboard::willShowNotification);
    center->addObserver(self(), &PixabayPickerViewController::keyboardWillHideNotification,
                        ui::Keyboard::willHideNotification);
    title = "Pixabay";
    auto item = ui::navigationItem(*this);
    item->setTitle("Pixabay");
    item->setRightBarButtonItem(cancelBarButtonItem());
    // Order matters: the grid is pinned to the bar's bottom, so the bar must already be in the
    // view, and the spinner and label are centred on the grid, so the grid comes before them.
    setupSearchController();
    setupCollectionView();
    setupSpinner();
    setupMessageLabel();
}

void PixabayPickerViewController::setupSearchController() {
    ui::navigationItem(*this)->hidesSearchBarWhenScrolling = false;
    definesPresentationContext = true;
    // The bar stands under the navigation bar, above the grid.
    auto bar = searchController()->searchBar;
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(bar);
    // The bar has a fixed height and spans the full width along the top of the view.
    ui::LayoutConstraint::activate({
        bar->topAnchor().constraintEqualTo(view()->topAnchor()),
        bar->leftAnchor().constraintEqualTo(view()->leftAnchor()),
        bar->rightAnchor().constraintEqualTo(view()->rightAnchor()),
        bar->heightAnchor().constraintEqualToConstant(ui::SearchBar::kHeight),
    });
}

void PixabayPickerViewController::setupCollectionView() {
    auto grid = collectionView();
    view()->addSubview(grid);
    ui::LayoutConstraint::activate({
        grid->topAnchor().constraintEqualTo(searchController()->searchBar->bottomAnchor()),
        grid->leftAnchor().constraintEqualTo(view()->leftAnchor()),
        grid->bottomAnchor().constraintEqualTo(view()->bottomAnchor()),
        grid->rightAnchor().constraintEqualTo(view()->rightAnchor()),
    });
}

void PixabayPickerViewController::setupSpinner() {
    view()->addSubview(spinner);
    ui::LayoutConstraint::activate({
        spinner->centerXAnchor().constraintEqualTo(collectionView()->centerXAnchor()),
        spinner->centerYAnchor().constraintEqualTo(collectionView()->centerYAnchor()),
    });
}

void PixabayPickerViewController::setupMessageLabel() {
    view()->addSubview(messageLabel);
    auto grid = collectionView();
    ui::LayoutConstraint::activate({
        messageLabel->centerXAnchor().constraintEqualTo(grid->centerXAnchor()),
        messageLabel->centerYAnchor().constraintEqualTo(grid->centerYAnchor()),
        messageLabel->widthAnchor().constraintEqualTo(grid->widthAnchor(), 1, -32),
        messageLabel->heightAnchor().constraintEqualToConstant(30),
    });
}

void PixabayPickerViewController::showMessage(const std::string& text) {
    messageLabel->setText(text);
    messageLabel->setHidden(false);
}

// The item sizes depend on the grid's width, so the layout is invalidated to recompute them after
// a resize.
void PixabayPickerViewController::viewWillTransitionToSize(ui::Size size) {
    ViewController::viewWillTransitionToSize(size);
    layout()->invalidateLayout();
}

// Fetches only a request that has no images yet and is not already fetching, so repeated calls
// start no second transfer. The reload first empties the grid, because a new request has no
// images.
void PixabayPickerViewController::refresh() {
    if (!pixabayRequest->images().empty() || pixabayRequest->isFetching())
        return;
    collectionView()->reloadData();
    pixabayRequest->fetch();
}

void PixabayPickerViewController::cancelBarButtonTapped(ui::BarButtonItem&) {
    searchController()->searchBar->resignFirstResponder();
    if (auto d = delegate.lock())
        d->pickerDidCancel(*this);
}

// The old request is cancelled before it is replaced, and the new one gets its delegate before
// refresh, so requestWillFetch reaches this controller and starts the spinner. A cancelled request
// reports nothing, and late answers of an old request are ignored in requestDidFetch.
void PixabayPickerViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    const auto text = searchBar.text();
    if (!text)
        return;
    pixabayRequest->cancel();
    pixabayRequest = PixabayRequest::make(*text);
    pixabayRequest->delegate = self();
    messageLabel->setHidden(true);
    refresh();
    // The grid jumps back to the top without animation, so the new results start at the first
    // item.
    collectionView()->setContentOffset({0, 0}, false);
}

int PixabayPickerViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(pixabayRequest->images().size());
}

std::shared_ptr<ui::CollectionViewCell> PixabayPickerViewController::cellForItem(ui::CollectionView& grid,
                                                                                 ui::IndexPath indexPath) {
    auto cell = grid.dequeueReusableCell("cell", indexPath);
    // If the dequeued cell is not a PixabayCollectionViewCell, it is returned unconfigured.
    if (auto preview = std::dynamic_pointer_cast<PixabayCollectionViewCell>(cell))
        preview->configure(pixabayRequest->images()[static_cast<std::size_t>(indexPath.item)].previewURL,
                           stockCellPixelSize(grid, indexPath));
    return cell;
}

void PixabayPickerViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
    if (auto d = delegate.lock())
        d->pickerDidSelectImage(*this, pixabayRequest->images()[static_cast<std::size_t>(indexPath.item)]);
}

// The request calls this only while it has no images, so the spinner turns only for the first
// page.
void PixabayPickerViewController::requestWillFetch(PixabayRequest&) {
    spinner->startAnimating();
}

void PixabayPickerViewController::requestDidFetch(PixabayRequest& request,
                                                  const std::vector<PixabayImage>& batch) {
    // Answers from a request that has since been replaced are dropped by comparing identity with
    // the current one.
    if (&request != pixabayRequest.get())
        return;
    if (batch.empty()) {
        spinner->stopAnimating();
        return;
    }
    // The request appends the batch before it reports, so the new items are the last `added`
    // indices. For example, total 200 and added 200 give paths 0 through 199.
    const int total = static_cast<int>(request.images().size());
    const int added = static_cast<int>(batch.size());
    std::vector<ui::IndexPath> paths;
    for (int item = total - added; item < total; ++item)
        paths.emplace_back(item, 0);
    spinner->stopAnimating();
    auto grid = collectionView();
    // If the grid already counts all the records, because it has asked the data source since the
    // append, inserting would count them twice, so it reloads instead.
    if (grid->numberOfItems(0) < total)
        grid->insertItems(paths);
    else
        grid->reloadData();
}

void PixabayPickerViewController::requestDidFail(const net::URLError& error) {
    foundation::console::print("ERROR: " + error.localizedDescription());
    // A failure of a replaced request leaves the current search's spinner and grid alone.
    if (pixabayRequest->isFetching())
        return;
    spinner->stopAnimating();
    // The message appears only over an empty grid; if images are already shown, the failure is
    // only logged.
    if (pixabayRequest->images().empty())
        showMessage(stockSearchFailureText());
}

WaterfallLayout::Layout PixabayPickerViewController::collectionViewLayoutForSection(int) {
    // Every section uses two columns, with items placed by the balanced distribution.
    return WaterfallLayout::Layout::waterfall(2, WaterfallLayout::DistributionMethod::balanced);
}

ui::Size PixabayPickerViewController::sizeForItem(ui::CollectionView& grid, WaterfallLayout&,
                                                  ui::IndexPath indexPath) {
    // The item keeps the image's aspect ratio at the grid's width. For example, a 400×300 image in
    // a 320-point grid gives 320×240. A non-positive width gives zero height instead of a division
    // by zero.
    const auto size = pixabayRequest->images()[static_cast<std::size_t>(indexPath.item)].size;
    const double width = grid.frame().size.width;
    if (size.width <= 0)
        return {width, 0};
    return {width, width * size.height / size.width};
}

void PixabayPickerViewController::keyboardWillShowNotification(const foundation::Notification& notification) {
    const auto* frame = notification.userInfoAs<ui::Rect>(ui::Keyboard::frameEndUserInfoKey);
    const auto* duration = notification.userInfoAs<double>(ui::Keyboard::animationDurationUserInfoKey);
    if (!frame || !duration)
        return;
    // The safe-area bottom is already clear of the grid's content, so only the rest is inset. For
    // example, a 336-point keyboard with a 34-point safe area gives 302.
    setBottomInset(frame->height() - view()->safeAreaInsets().bottom, *duration);
}

void PixabayPickerViewController::keyboardWillHideNotification(const foundation::Notification& notification) {
    const auto* duration = notification.userInfoAs<double>(ui::Keyboard::animationDurationUserInfoKey);
    if (!duration)
        return;
    // When the keyboard hides, the inset returns to zero over the keyboard's own animation time.
    setBottomInset(0, *duration);
}

void PixabayPickerViewController::setBottomInset(double bottom, double duration) {
    // The animation captures a weak pointer, so a pending animation does not keep a dismissed
    // controller alive.
    std::weak_ptr<PixabayPickerViewController> weakSelf = self();
    ui::View::animate(duration, [weakSelf, bottom] {
        auto strong = weakSelf.lock();
        if (!strong)
            return;
        const ui::EdgeInsets insets{0, 0, bottom, 0};
        strong->collectionView()->setContentInset(insets);
        // The scroll indicators get the same inset, so they stop above the keyboard together with
        // the content.
        strong->collectionView()->scrollIndicatorInsets = insets;
    });
}
