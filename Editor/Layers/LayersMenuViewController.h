#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Editor/Layers/LayerCollectionViewCell.h"
#include "Editor/Layers/LayerImageSources.h"
#include "Editor/Layers/LayersAddViewController.h"
#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "Model/Hosts/LayersPanel.h"
#include "Model/LayersViewModel.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/containers/VisualEffectView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/layout/LayoutConstraint.h"

// The layers strip: a column of 50 × 50 thumbnails, top-most layer first, 9 points apart, above an add
// button. A tap selects a layer (a second tap on the selected one opens the per-layer menu); dragging a
// thumbnail reorders the layers; the add button opens the add-layer menu. It changes nothing in the project
// itself: it posts application notifications, and the commands call back through addLayer, moveLayer,
// deleteLayer and selectLayer.
//
// Embedding: make(), set `viewModel`, then LayersMenuViewController::embed (which also removes a strip
// already shown, so the editor never shows two).
class LayersMenuViewController : public quorbel::ui::ViewController,
                                 public LayersPanel,
                                 public quorbel::ui::CollectionViewDataSource,
                                 public quorbel::ui::CollectionViewDelegateFlowLayout,
                                 public quorbel::ui::CollectionViewDragDelegate,
                                 public quorbel::ui::CollectionViewDropDelegate,
                                 public LayersExtendedMenuViewControllerDelegate,
                                 public LayersAddViewControllerDelegate,
                                 public LayerImagePickerDelegate,
                                 public LayerPixabayPickerDelegate,
                                 public LayerStockPhotoPickerDelegate {
public:
    static constexpr double kLineSpacing = 9;
    static constexpr double kAddButtonSize = 50;

    static std::shared_ptr<LayersMenuViewController> make() {
        return std::shared_ptr<LayersMenuViewController>(new LayersMenuViewController());
    }

    // Embeds `strip` in `editor` (detaching `previous` first when it is still shown), pinned with its bottom
    // 23 points above `layersButton`'s top, its trailing edge 16 points inside the button's, and its height
    // at most the canvas host's height − 30 (when there is a canvas host view).
    static void embed(const std::shared_ptr<LayersMenuViewController>& strip,
                      const std::shared_ptr<quorbel::ui::ViewController>& editor,
                      const std::shared_ptr<LayersMenuViewController>& previous,
                      const std::shared_ptr<quorbel::ui::View>& layersButton,
                      const std::shared_ptr<quorbel::ui::View>& canvasHostView);
    // Detaches the strip from the editor and removes its view; it keeps working off screen.
    static void detach(const std::shared_ptr<LayersMenuViewController>& strip);

    // The collection view's height for n layers with `available` points of room: the column's content,
    // at least 0, at most the room (never negative).
    static double collectionHeight(int layerCount, double available);
    // The new order of the item dragged from `source` to `destination`, the orders listed top-most first.
    // A destination past the last item counts as the last (the bottom rule).
    static double dropOrder(const std::vector<double>& ordersTopFirst, int source, int destination);

    // Outlets of the interface resource.
    std::weak_ptr<quorbel::ui::VisualEffectView> addButtonContainer;
    std::shared_ptr<quorbel::ui::LayoutConstraint> collectionViewHeight;
    std::weak_ptr<quorbel::ui::CollectionView> collectionView;

    std::shared_ptr<LayersViewModel> viewModel;
    std::optional<quorbel::ui::IndexPath> selectedIndexPath;
    double cellSize = 50;

    // The display list: entries top-most first, computed afresh on each use.
    std::vector<std::shared_ptr<LayersViewModel::Layer>> sortedLayers() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    virtual void updateHeight();
    virtual void addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                          const quorbel::foundation::UUID& id, double order, bool isVisible, bool isLocked);
    virtual void moveLayer(const quorbel::foundation::UUID& id, int index);
    virtual void selectLayer(const std::optional<quorbel::foundation::UUID>& id) override;
    void deleteLayer(const quorbel::foundation::UUID& id) override;

    // LayersPanel.
    void addLayer(const std::shared_ptr<const quorbel::graphics::Image>& image,
                  const quorbel::foundation::UUID& id, bool visible, bool locked, double order) override {
        addLayer(image, id, order, visible, locked);
    }
    void moveLayer(const quorbel::foundation::UUID& id, long index) override {
        moveLayer(id, static_cast<int>(index));
    }
    std::shared_ptr<LayersViewModel> layersViewModel() const override { return viewModel; }
    void reloadData() override;

    // Collection view.
    int numberOfItems(quorbel::ui::CollectionView&, int section) override;
    std::shared_ptr<quorbel::ui::CollectionViewCell> cellForItem(quorbel::ui::CollectionView&,
                                                                 quorbel::ui::IndexPath indexPath) override;
    std::optional<quorbel::ui::Size> sizeForItem(quorbel::ui::CollectionView&,
                                                 quorbel::ui::CollectionViewLayout&,
                                                 quorbel::ui::IndexPath) override;
    std::optional<double> minimumLineSpacingForSection(quorbel::ui::CollectionView&,
                                                       quorbel::ui::CollectionViewLayout&, int) override;
    void didSelectItem(quorbel::ui::CollectionView&, quorbel::ui::IndexPath indexPath) override;
    void didDeselectItem(quorbel::ui::CollectionView&, quorbel::ui::IndexPath indexPath) override;
    std::vector<quorbel::ui::DragItem> itemsForBeginning(quorbel::ui::CollectionView&,
                                                         quorbel::ui::IndexPath indexPath) override;
    std::optional<quorbel::ui::DragPreviewParameters> dragPreviewParameters(quorbel::ui::CollectionView&,
                                                                            quorbel::ui::IndexPath) override;
    std::optional<quorbel::ui::DragPreviewParameters> dropPreviewParameters(quorbel::ui::CollectionView&,
                                                                            quorbel::ui::IndexPath) override;
    quorbel::ui::DropProposal dropSessionDidUpdate(quorbel::ui::CollectionView&,
                                                   const quorbel::ui::DropSession&,
                                                   std::optional<quorbel::ui::IndexPath>) override;
    void performDrop(quorbel::ui::CollectionView&, quorbel::ui::DropCoordinator& coordinator) override;

    // Per-layer menu.
    void deleteSelectedLayer() override;
    void duplicateSelectedLayer() override;
    void lockSelectedLayer() override;
    void unlockSelectedLayer() override;
    void showSelectedLayer() override;
    void hideSelectedLayer() override;

    // Add-layer flows.
    void onAddLayer(quorbel::ui::Button& sender);
    void presentUnsplashPicker() override;
    void imagePickerDidFinishPicking(quorbel::ui::ViewController& picker,
                                     const LayerPickedMedia& media) override;
    void imagePickerDidCancel(quorbel::ui::ViewController& picker) override;
    void didSelectImage(quorbel::ui::ViewController& picker, const std::string& imageURL) override;
    void stockPhotoPickerDidPick(quorbel::ui::ViewController& picker,
                                 const std::vector<LayerStockPhoto>& photos) override;
    void stockPhotoPickerDidTapUser(quorbel::ui::ViewController& picker,
                                    const LayerStockPhotoUser& user) override;

protected:
    LayersMenuViewController() = default;

private:
    void makeCollectionView();
    void makeAddButton();
    std::optional<int> itemOf(const std::optional<quorbel::foundation::UUID>& id) const;
    void followSelection();
    void hideFramesExcept(std::optional<quorbel::ui::IndexPath> keep);
    void presentAddMenu(const std::shared_ptr<quorbel::ui::View>& source);
    void downloadAndAdd(const std::optional<std::string>& url);
    void postAdd(const std::shared_ptr<const quorbel::graphics::Image>& image);
    double scrolledAtHeight_ = -1;
    template <class T> std::shared_ptr<T> self() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
};
