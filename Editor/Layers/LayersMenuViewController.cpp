/*
 * Runs the editor's layers strip: a column of layer thumbnails above an add button. It reads from
 * the shared viewModel but shows the layers in reverse of its sortedLayers order. Taps, menu
 * choices and picked images are posted as AppNotification messages. A drop also writes the moved
 * layer's new order itself before posting. addLayer, moveLayer, deleteLayer and selectLayer update
 * the view model and the collection view together. selectedIndexPath holds the selected item and
 * is refreshed by followSelection after structural changes. Adding a layer passes
 * LayerMemoryGuard, then the add menu, a picker and possibly a download before menuLayersAdd is
 * posted.
 */
#include "Editor/Layers/LayersMenuViewController.h"

#include <algorithm>

#include "Editor/Layers/LayerMemoryGuard.h"
#include "Editor/Layers/LayerSourceURLs.h"
#include "Editor/Menu/EditorPanelHost.h"
#include "Model/AppNotification.h"
#include "Model/ImageHelpers.h"
#include "platform/foundation/Console.h"
#include "platform/ui/FeedbackGenerators.h"
#include "platform/ui/assets/ImageAssets.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"

using namespace quorbel::ui;
using quorbel::foundation::UUID;

namespace {
// Space on each side of the column, and between the column and the add button.
constexpr double kStripPadding = 8;
constexpr const char* kReuseIdentifier = "cell";

// Posts with an empty std::any when there is no object to send.
void post(const char* name, std::any object = {}) {
    AppNotification::center()->post(name, std::move(object));
}
} // namespace

// Placement in the editor.

void LayersMenuViewController::embed(const std::shared_ptr<LayersMenuViewController>& strip,
                                     const std::shared_ptr<ViewController>& editor,
                                     const std::shared_ptr<LayersMenuViewController>& previous,
                                     const std::shared_ptr<View>& layersButton,
                                     const std::shared_ptr<View>& canvasHostView) {
    // A different strip already in the editor is taken out first. Re-embedding the same strip
    // skips this.
    if (previous && previous != strip)
        detach(previous);
    strip->willMove(editor);
    editor->addChild(strip);
    auto stripView = strip->view();
    stripView->setFrame(editor->view()->bounds());
    editor->view()->addSubview(stripView);
    stripView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The strip may be at most 30 points shorter than the canvas host. Otherwise its height
    // follows the column and the button.
    if (canvasHostView)
        stripView->heightAnchor()
            .constraintLessThanOrEqualTo(canvasHostView->heightAnchor(), 1, -30)
            ->setActive(true);
    // The strip stands 23 points above the layers button, with its trailing edge 16 points inside
    // the button's.
    stripView->bottomAnchor().constraintEqualTo(layersButton->topAnchor(), -23)->setActive(true);
    stripView->trailingAnchor().constraintEqualTo(layersButton->trailingAnchor(), -16)->setActive(true);
    strip->didMove(editor);
}

void LayersMenuViewController::detach(const std::shared_ptr<LayersMenuViewController>& strip) {
    // Does nothing for a null strip or one that has no parent.
    if (!strip || !strip->parent())
        return;
    strip->willMove(nullptr);
    strip->view()->removeFromSuperview();
    strip->removeFromParent();
    strip->didMove(nullptr);
}

// Rules.

double LayersMenuViewController::collectionHeight(int layerCount, double available) {
    // The content is n rows of 50 plus n − 1 gaps. For n = 0 this is −kLineSpacing, which is
    // clamped to 0. Content taller than available is cut to available, which is itself clamped to
    // 0 when negative, and the column then scrolls.
    double n = layerCount;
    double content = (n - 1) * kLineSpacing + n * 50;
    double height = content < available ? std::max(content, 0.0) : available;
    return std::max(height, 0.0);
}

// orders is in strip order, with the top item first. With [4, 3, 2, 1]: moving item 3 to 1 gives
// (3 + 4) / 2 = 3.5, and moving 0 to 2 gives (2 + 1) / 2 = 1.5. Dropping at 0 gives 5, at the end
// gives 0.5, and an empty list gives 1.
double LayersMenuViewController::dropOrder(const std::vector<double>& orders, int source, int destination) {
    int n = static_cast<int>(orders.size());
    if (n == 0)
        return 1;
    int d = std::clamp(destination, 0, n - 1);
    auto at = [&](int i) { return orders[static_cast<std::size_t>(i)]; };
    if (d == 0)
        return at(0) + 1;
    if (d == n - 1)
        return at(n - 1) * 0.5;
    if (d < source)
        return (at(d) + at(d - 1)) / 2;
    return (at(d) + at(d + 1)) / 2;
}

// Item 0 of the strip is the last layer of the view model's sorted list.
std::vector<std::shared_ptr<LayersViewModel::Layer>> LayersMenuViewController::sortedLayers() const {
    if (!viewModel)
        return {};
    auto list = viewModel->sortedLayers();
    std::reverse(list.begin(), list.end());
    return list;
}

// Linear search. No id, or an id not in the list, gives nothing.
std::optional<int> LayersMenuViewController::itemOf(const std::optional<UUID>& id) const {
    if (!id)
        return std::nullopt;
    auto list = sortedLayers();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == *id)
            return static_cast<int>(i);
    return std::nullopt;
}

// Loading.

void LayersMenuViewController::loadView() {
    // The width is cellSize plus padding on both sides; the 300 height is only a starting frame.
    auto root = std::make_shared<View>(Rect{0, 0, cellSize + 2 * kStripPadding, 300});
    root->setBackgroundColor(Color::clear());
    // Sized by its content and placed by the editor's constraints.
    root->setTranslatesAutoresizingMaskIntoConstraints(false);
    setView(root);
    makeCollectionView();
    makeAddButton();
}

void LayersMenuViewController::makeCollectionView() {
    auto root = view();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->itemSize = {cellSize, cellSize};
    layout->minimumLineSpacing = kLineSpacing;
    // The column starts at height 0. The stored constraint, not the frame, decides its height.
    auto cv = std::make_shared<CollectionView>(Rect{0, 0, cellSize, 0}, layout);
    cv->setBackgroundColor(Color::clear());
    cv->showsVerticalScrollIndicator = false;
    cv->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(cv);
    root->widthAnchor().constraintEqualToConstant(cellSize + 2 * kStripPadding)->setActive(true);
    cv->topAnchor().constraintEqualTo(root->topAnchor())->setActive(true);
    cv->centerXAnchor().constraintEqualTo(root->centerXAnchor())->setActive(true);
    cv->widthAnchor().constraintEqualToConstant(cellSize)->setActive(true);
    // Kept so updateHeight can change the constant later.
    collectionViewHeight = cv->heightAnchor().constraintEqualToConstant(0);
    collectionViewHeight->setActive(true);
    collectionView = cv;
}

void LayersMenuViewController::makeAddButton() {
    auto root = view();
    auto container = std::make_shared<VisualEffectView>(BlurEffect::make(BlurEffectStyle::dark));
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(container);
    auto cv = collectionView.lock();
    // The button container is pinned 8 below the column and to the root's bottom, so the strip's
    // height follows the column's height.
    container->topAnchor().constraintEqualTo(cv->bottomAnchor(), kStripPadding)->setActive(true);
    container->centerXAnchor().constraintEqualTo(root->centerXAnchor())->setActive(true);
    container->widthAnchor().constraintEqualToConstant(kAddButtonSize)->setActive(true);
    container->heightAnchor().constraintEqualToConstant(kAddButtonSize)->setActive(true);
    container->bottomAnchor().constraintEqualTo(root->bottomAnchor())->setActive(true);
    auto add = Button::make(ButtonType::custom);
    add->setImage(ImageAssets::named("icon-add-layer"));
    add->setTintColor(Color::white());
    add->addTarget(self<LayersMenuViewController>(), &LayersMenuViewController::onAddLayer,
                   ControlEvent::touchUpInside);
    add->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = container->contentView();
    content->addSubview(add);
    // The two visual formats pin the button to all four edges of the blur's content view.
    for (const char* format : {"H:|[v]|", "V:|[v]|"})
        LayoutConstraint::activate(LayoutConstraint::constraintsWithVisualFormat(
            format, LayoutFormatOptions::none, {}, {{"v", add.get()}}));
    addButtonContainer = container;
}

void LayersMenuViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    addButtonContainer.lock()->setCornerRadius(6);
    auto cv = collectionView.lock();
    cv->registerCell([] { return LayerCollectionViewCell::loadFromNib(); }, kReuseIdentifier);
    cv->setDataSource(self<CollectionViewDataSource>());
    cv->setDelegate(self<CollectionViewDelegateFlowLayout>());
    cv->dragDelegate = self<CollectionViewDragDelegate>();
    cv->dropDelegate = self<CollectionViewDropDelegate>();
    // An empty model sets height 0 directly. Otherwise updateHeight does the work, but only once
    // the strip has an EditorPanelHost parent with a canvas.
    if (!viewModel || viewModel->layers.empty())
        collectionViewHeight->setConstant(0);
    else
        updateHeight();
    cv->allowsSelection = true;
    cv->dragInteractionEnabled = true;
    // Selects and centres the model's selected layer, or clears the selection when there is none.
    selectLayer(viewModel ? viewModel->selectedLayerID : std::nullopt);
}

void LayersMenuViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    updateHeight();
    // A selection scrolled to while the column had another height is centred again on the real bounds.
    auto cv = collectionView.lock();
    // scrolledAtHeight_ is the column height at the last centring. Each new height re-centres the
    // selection once, so growing the column after a selection keeps it centred.
    if (cv && selectedIndexPath && cv->bounds().height() != scrolledAtHeight_) {
        scrolledAtHeight_ = cv->bounds().height();
        cv->scrollToItem(*selectedIndexPath, CollectionViewScrollPosition::centeredVertically, false);
    }
}

void LayersMenuViewController::updateHeight() {
    auto host = parent();
    auto* editor = dynamic_cast<EditorPanelHost*>(host.get());
    auto canvas = editor ? editor->canvasHostView() : nullptr;
    auto container = addButtonContainer.lock();
    if (!canvas || !container || !collectionViewHeight)
        return;
    // For example, a 600-point canvas with a 40-point button leaves 600 − 40 − 42 = 518 for the
    // column.
    double available = canvas->frame().height() - container->frame().height() - 42;
    int n = viewModel ? static_cast<int>(viewModel->layers.size()) : 0;
    double height = collectionHeight(n, available);
    // Set only on a change: this runs from viewDidLayoutSubviews, and re-setting the constant
    // every time could keep scheduling layouts.
    if (collectionViewHeight->constant() != height)
        collectionViewHeight->setConstant(height);
}

// The commands' operations.

void LayersMenuViewController::followSelection() {
    // Leaves selectedIndexPath as it is when the selected id is unknown or missing.
    if (auto item = itemOf(viewModel ? viewModel->selectedLayerID : std::nullopt))
        selectedIndexPath = IndexPath(*item, 0);
}

void LayersMenuViewController::addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                                        const UUID& id, double order, bool isVisible, bool isLocked) {
    if (!viewModel)
        return;
    // The model changes first, so the height, the selected index and the reload all see the new
    // layer.
    viewModel->layers.insert(std::make_shared<LayersViewModel::Layer>(image, id, order, isVisible, isLocked));
    updateHeight();
    followSelection();
    reloadData();
}

void LayersMenuViewController::moveLayer(const UUID& id, int index) {
    auto list = sortedLayers();
    if (list.empty())
        return;
    // The source item is looked up before the move, while indices still match the current rows.
    auto from = itemOf(id);
    if (!from)
        return;
    followSelection();
    int count = static_cast<int>(list.size());
    if (auto cv = collectionView.lock())
        View::performWithoutAnimation([&] { cv->moveItem({*from, 0}, {count - index - 1, 0}); });
}

void LayersMenuViewController::deleteLayer(const UUID& id) {
    if (!viewModel)
        return;
    auto list = sortedLayers();
    std::optional<int> target;
    // If an id repeats, the last match is the one removed.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id)
            target = static_cast<int>(i);
    if (target) {
        // The model shrinks before deleteItems, so the item count the collection view asks for
        // matches the deletion.
        viewModel->layers.erase(list[static_cast<std::size_t>(*target)]);
        updateHeight();
        if (auto cv = collectionView.lock())
            View::performWithoutAnimation([&] { cv->deleteItems({{*target, 0}}); });
    }
    // Deleting the selected layer clears the selection. Otherwise only its index is refreshed,
    // since items below it shifted up.
    if (viewModel->selectedLayerID == id)
        selectLayer(std::nullopt);
    else
        followSelection();
}

void LayersMenuViewController::selectLayer(const std::optional<UUID>& id) {
    if (!viewModel)
        return;
    // The new item is found, and the model updated, even when the collection view is not loaded
    // yet.
    auto newItem = itemOf(id);
    viewModel->selectedLayerID = id;
    auto cv = collectionView.lock();
    if (!cv)
        return;
    hideFramesExcept(std::nullopt);
    // The old item is deselected only when it differs from the new one; re-selecting the same
    // layer leaves it selected.
    if (selectedIndexPath && !(newItem && *selectedIndexPath == IndexPath(*newItem, 0))) {
        cv->deselectItem(*selectedIndexPath, false);
        if (auto cell = cv->cellForItem(*selectedIndexPath))
            cell->setSelected(false);
    }
    if (!newItem) {
        selectedIndexPath.reset();
        return;
    }
    selectedIndexPath = IndexPath(*newItem, 0);
    // Records the height at which the selection was centred, for viewDidLayoutSubviews.
    scrolledAtHeight_ = cv->bounds().height();
    cv->selectItem(selectedIndexPath, false, CollectionViewScrollPosition::centeredVertically);
    if (auto cell = cv->cellForItem(*selectedIndexPath))
        cell->setSelected(true);
}

void LayersMenuViewController::reloadData() {
    auto cv = collectionView.lock();
    if (!cv)
        return;
    View::performWithoutAnimation([&] { cv->reloadData(); });
    // A reload forgets the collection view's selection, and the cells it then lays out would drop the
    // selected layer's frame: select that layer's item again.
    if (auto item = itemOf(viewModel ? viewModel->selectedLayerID : std::nullopt))
        cv->selectItem(IndexPath(*item, 0), false, CollectionViewScrollPosition::none);
    // Read the new counts now: a delete or move later in this turn is then checked against them.
    (void)cv->numberOfItems(0);
}

// Collection view answers.

int LayersMenuViewController::numberOfItems(CollectionView&, int) {
    return viewModel ? static_cast<int>(viewModel->layers.size()) : 0;
}

std::shared_ptr<CollectionViewCell> LayersMenuViewController::cellForItem(CollectionView& cv,
                                                                          IndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<LayerCollectionViewCell>(
        cv.dequeueReusableCell(kReuseIdentifier, indexPath));
    auto list = sortedLayers();
    // An out-of-range item gets the dequeued cell back without filling it in.
    if (!cell || indexPath.item < 0 || indexPath.item >= static_cast<int>(list.size()))
        return cell;
    const auto& layer = list[static_cast<std::size_t>(indexPath.item)];
    cell->imageView()->setImage(layer->image);
    cell->setIsVisible(layer->isVisible);
    cell->setIsLocked(layer->isLocked);
    // The selection frame is only shown here, for the model's selected layer.
    if (viewModel->selectedLayerID == layer->id)
        cell->imageViewSelectView()->setHidden(false);
    return cell;
}

std::optional<Size> LayersMenuViewController::sizeForItem(CollectionView&, CollectionViewLayout&, IndexPath) {
    return Size{cellSize, cellSize};
}

std::optional<double> LayersMenuViewController::minimumLineSpacingForSection(CollectionView&,
                                                                             CollectionViewLayout&, int) {
    return kLineSpacing;
}

void LayersMenuViewController::hideFramesExcept(std::optional<IndexPath> keep) {
    auto cv = collectionView.lock();
    if (!cv)
        return;
    for (const auto& visible : cv->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<LayerCollectionViewCell>(visible);
        // The cell at keep keeps its frame; with keep empty, every visible cell's frame is hidden.
        if (cell && (!keep || cv->indexPath(*cell) != keep))
            cell->imageViewSelectView()->setHidden(true);
    }
}

void LayersMenuViewController::didSelectItem(CollectionView& cv, IndexPath tapped) {
    hideFramesExcept(tapped);
    auto list = sortedLayers();
    if (tapped.item < 0 || tapped.item >= static_cast<int>(list.size()))
        return;
    const auto& layer = list[static_cast<std::size_t>(tapped.item)];
    auto cell = std::dynamic_pointer_cast<LayerCollectionViewCell>(cv.cellForItem(tapped));
    // A tap on the item that is already selected opens the per-layer menu, anchored at that cell.
    // Any other tap only posts menuLayerSelect. selectedIndexPath changes only when selectLayer is
    // called.
    if (selectedIndexPath == tapped && cell) {
        auto menu = LayersExtendedMenuViewController::make();
        menu->delegate = self<LayersExtendedMenuViewControllerDelegate>();
        // The menu reads these flags once when its view loads, so they are set before presenting.
        menu->isHidden = !layer->isVisible;
        menu->isLocked = layer->isLocked;
        menu->sourceView = cell;
        present(menu, true);
        return;
    }
    post(AppNotification::UI::menuLayerSelect, layer->id);
}

void LayersMenuViewController::didDeselectItem(CollectionView& cv, IndexPath indexPath) {
    if (auto cell = std::dynamic_pointer_cast<LayerCollectionViewCell>(cv.cellForItem(indexPath)))
        cell->imageViewSelectView()->setHidden(true);
}

// Drag and drop within the strip.

std::vector<DragItem> LayersMenuViewController::itemsForBeginning(CollectionView&, IndexPath indexPath) {
    // An invalid item, or a layer with no image, returns no items, so no drag starts.
    auto list = sortedLayers();
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(list.size()))
        return {};
    auto image = list[static_cast<std::size_t>(indexPath.item)]->image;
    if (!image)
        return {};
    // A valid drag gives a selection haptic, and the layer's image serves as the drag item.
    SelectionFeedbackGenerator().selectionChanged();
    return {DragItem{image, image}};
}

std::optional<DragPreviewParameters> LayersMenuViewController::dragPreviewParameters(CollectionView&,
                                                                                     IndexPath) {
    return DragPreviewParameters{Color::clear()};
}

std::optional<DragPreviewParameters> LayersMenuViewController::dropPreviewParameters(CollectionView&,
                                                                                     IndexPath) {
    return DragPreviewParameters{Color::clear()};
}

DropProposal LayersMenuViewController::dropSessionDidUpdate(CollectionView&, const DropSession& session,
                                                            std::optional<IndexPath>) {
    // Only drags that start inside the app are accepted, as moves. Anything from outside is
    // refused.
    if (session.hasLocalDragSession)
        return {DropOperation::move, DropIntent::insertAtDestinationIndexPath};
    return {DropOperation::forbidden, DropIntent::unspecified};
}

void LayersMenuViewController::performDrop(CollectionView& cv, DropCoordinator& coordinator) {
    if (!coordinator.destinationIndexPath)
        return;
    if (coordinator.proposal.operation != DropOperation::move) {
        quorbel::foundation::console::print("unown operation");
        return;
    }
    if (coordinator.items.empty() || !coordinator.items.front().sourceIndexPath)
        return;
    auto list = sortedLayers();
    int n = static_cast<int>(list.size());
    int s = coordinator.items.front().sourceIndexPath->item;
    if (n == 0 || s < 0 || s >= n)
        return;
    // The destination is clamped the same way dropOrder does it, so the order and the inserted
    // index agree.
    int d = std::clamp(coordinator.destinationIndexPath->item, 0, n - 1);
    std::vector<double> orders;
    for (const auto& layer : list)
        orders.push_back(layer->order);
    auto moved = list[static_cast<std::size_t>(s)];
    // The new order is written straight onto the layer object, and the same object is posted
    // below.
    moved->order = dropOrder(orders, s, d);
    std::weak_ptr<LayersMenuViewController> weak = self<LayersMenuViewController>();
    // Delete and insert run as one batch. When it finishes, the selection is re-applied, since
    // item positions have shifted.
    cv.performBatchUpdates(
        [&] {
            cv.deleteItems({{s, 0}});
            cv.insertItems({{d, 0}});
        },
        [weak](bool) {
            if (auto strip = weak.lock())
                strip->selectLayer(strip->viewModel ? strip->viewModel->selectedLayerID : std::nullopt);
        });
    coordinator.drop(coordinator.items.front().dragItem, {d, 0});
    post(AppNotification::UI::menuLayersOrder, moved);
}

// Per-layer menu.

void LayersMenuViewController::deleteSelectedLayer() {
    // The per-layer menu's choices only post notifications. The lock and visibility posts carry
    // true for lock or show and false for unlock or hide.
    post(AppNotification::UI::menuLayerDelete);
}

void LayersMenuViewController::duplicateSelectedLayer() {
    post(AppNotification::UI::menuLayerDuplicate);
}

void LayersMenuViewController::lockSelectedLayer() {
    post(AppNotification::UI::menuLayerLock, true);
}

void LayersMenuViewController::unlockSelectedLayer() {
    post(AppNotification::UI::menuLayerLock, false);
}

void LayersMenuViewController::showSelectedLayer() {
    post(AppNotification::UI::menuLayerVisibility, true);
}

void LayersMenuViewController::hideSelectedLayer() {
    post(AppNotification::UI::menuLayerVisibility, false);
}

// Add-layer flows.

void LayersMenuViewController::onAddLayer(Button& sender) {
    // The guard may run the continuation later from its alert. The strip and the tapped button are
    // captured weakly, so neither is kept alive by it.
    std::weak_ptr<LayersMenuViewController> weak = self<LayersMenuViewController>();
    std::weak_ptr<View> source = sender.shared_from_this();
    LayerMemoryGuard::run(shared_from_this(), [weak, source] {
        if (auto strip = weak.lock())
            strip->presentAddMenu(source.lock());
    });
}

void LayersMenuViewController::presentAddMenu(const std::shared_ptr<View>& source) {
    auto menu = LayersAddViewController::make();
    // The add menu is placed left of the add button.
    menu->sourceView = source;
    menu->addDelegate = self<LayersAddViewControllerDelegate>();
    present(menu, true);
}

void LayersMenuViewController::postAdd(const std::shared_ptr<const quorbel::graphics::Image>& image) {
    // With no image, the notification is posted without an object.
    if (image)
        post(AppNotification::UI::menuLayersAdd, image);
    else
        post(AppNotification::UI::menuLayersAdd);
}

void LayersMenuViewController::imagePickerDidFinishPicking(ViewController&, const LayerPickedMedia& media) {
    // The edited image wins over the original, and its orientation is fixed before posting.
    auto image = media.editedImage ? media.editedImage : media.originalImage;
    if (image)
        image = fixedOrientation(image);
    dismiss(true);
    postAdd(image);
}

void LayersMenuViewController::imagePickerDidCancel(ViewController&) {
    dismiss(true);
}

void LayersMenuViewController::didSelectImage(ViewController&, const std::string& imageURL) {
    dismiss(true);
    // The picker closes first. An address that fails validImageURL becomes nothing, and
    // downloadAndAdd then stops.
    downloadAndAdd(validImageURL(imageURL));
}

void LayersMenuViewController::presentUnsplashPicker() {
    auto sources = LayerImageSources::shared();
    if (!sources)
        return;
    auto picker = sources->makeStockPhotoPicker(self<LayerStockPhotoPickerDelegate>());
    picker->modalPresentationStyle = ModalPresentationStyle::automatic;
    present(picker, true);
}

void LayersMenuViewController::stockPhotoPickerDidPick(ViewController&,
                                                       const std::vector<LayerStockPhoto>& photos) {
    dismiss(true);
    std::optional<std::string> url;
    // Only the first picked photo's full-size address is used.
    if (!photos.empty() && photos.front().fullURL)
        url = validImageURL(*photos.front().fullURL);
    downloadAndAdd(url);
}

void LayersMenuViewController::stockPhotoPickerDidTapUser(ViewController&, const LayerStockPhotoUser& user) {
    auto sources = LayerImageSources::shared();
    if (!sources)
        return;
    // A bad web root or an empty user name yields no address, and no link is opened.
    if (auto url = stockPhotoProfileURL(sources->stockPhotoWebRoot(), user.username))
        sources->openLink(*url, weak_from_this());
}

void LayersMenuViewController::downloadAndAdd(const std::optional<std::string>& url) {
    auto sources = LayerImageSources::shared();
    // Without a usable address there is nothing to download: the flow ends here.
    if (!url || !sources)
        return;
    auto downloader = sources->makeImageDownloader();
    auto screen = downloader->screen();
    screen->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    screen->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    std::weak_ptr<LayersMenuViewController> weak = self<LayersMenuViewController>();
    // The address is copied into the closure, because the optional passed in only lives for this
    // call.
    std::string address = *url;
    // The download starts only once the download screen is on screen. When it completes, the
    // screen is dismissed without animation. A null image just closes it, and nothing is posted.
    present(screen, true, [weak, downloader, address] {
        downloader->download(address, [weak](std::shared_ptr<const quorbel::graphics::Image> image) {
            auto strip = weak.lock();
            if (!strip)
                return;
            strip->dismiss(false);
            if (image)
                strip->postAdd(image);
        });
    });
}
