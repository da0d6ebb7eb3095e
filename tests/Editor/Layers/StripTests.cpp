/*
 * Exercises the layers strip on its own, through its view model, taps, drags and direct drop
 * calls, with no project controller. StripAnswerer stands in for that controller: it listens for
 * the strip's selection and order notifications and calls back into the strip, so tests that tap
 * or drag build it once the strip is shown and keep it for the whole test. The tests cover the
 * column height, how selection follows adds, deletes and moves, the two-tap layer menu, drag
 * reordering and which drop operations are accepted.
 */
#include <gtest/gtest.h>

#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "LayersTestSupport.h"

namespace editor_testing {
namespace {

using UI = AppNotification::UI;

// Answers the strip's notifications the way the project controller does: a selection calls selectLayer;
// an order change calls moveLayer with the layer's new place counted from the bottom.
class StripAnswerer {
public:
    // Both observers capture this; the destructor removes them so no notification reaches a
    // destroyed answerer.
    explicit StripAnswerer(std::shared_ptr<LayersMenuViewController> strip) : strip_(std::move(strip)) {
        auto center = AppNotification::center();
        tokens_.push_back(
            center->addObserver(UI::menuLayerSelect, [this](const quorbel::foundation::Notification& n) {
                // Notifications carrying any other object type are ignored.
                if (auto id = n.objectAs<UUID>())
                    strip_->selectLayer(*id);
            }));
        tokens_.push_back(
            center->addObserver(UI::menuLayersOrder, [this](const quorbel::foundation::Notification& n) {
                auto layer = n.objectAs<std::shared_ptr<LayersViewModel::Layer>>();
                if (!layer)
                    return;
                // The layer's index in the ascending list is its place from the bottom: a bottom
                // layer dragged to order 4 above orders 2 and 3 sits at index 2.
                auto ascending = strip_->viewModel->sortedLayers();
                for (std::size_t i = 0; i < ascending.size(); ++i)
                    if (ascending[i]->id == (*layer)->id)
                        strip_->moveLayer((*layer)->id, static_cast<int>(i));
            }));
    }
    ~StripAnswerer() {
        for (auto t : tokens_)
            AppNotification::center()->removeObserver(t);
    }

private:
    std::shared_ptr<LayersMenuViewController> strip_;
    std::vector<quorbel::foundation::ObserverToken> tokens_;
};

TEST_F(LayersStripTest, StripListsTopMostFirstStandsAboveTheLayersButtonAndSizesItsColumn) {
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(shownIds(), (std::vector<UUID>{ids_[2], ids_[1], ids_[0]}));
    // Three cells of 50 with gaps of 9: 50 + 2 × 59 = 168.
    EXPECT_DOUBLE_EQ(strip->collectionViewHeight->constant(), 168);
    auto button = editor_->menu->layersButton.lock();
    Rect stripFrame = strip->view()->convert(strip->view()->bounds(), nullptr);
    Rect buttonFrame = button->convert(button->bounds(), nullptr);
    // The strip stands 23 points above the layers button, its right edge 16 points in from the
    // button's.
    EXPECT_NEAR(stripFrame.maxY(), buttonFrame.minY() - 23, 1e-6);
    EXPECT_NEAR(stripFrame.maxX(), buttonFrame.maxX() - 16, 1e-6);
    EXPECT_DOUBLE_EQ(strip->addButtonContainer.lock()->cornerRadius(), 6);

    // Twelve layers would need 50 + 11 × 59 = 699 points; the height is expected to stop at the
    // canvas host's height less the add button and 42 points.
    for (int i = 0; i < 9; ++i)
        strip->addLayer(nullptr, UUID(), 10.0 + i, true, false);
    window_->layoutIfNeeded();
    double room = editor_->canvasHost->frame().height() - LayersMenuViewController::kAddButtonSize - 42;
    EXPECT_DOUBLE_EQ(strip->collectionViewHeight->constant(), room);
    for (const auto& layer : strip->sortedLayers())
        strip->deleteLayer(layer->id);
    EXPECT_DOUBLE_EQ(strip->collectionViewHeight->constant(), 0);
}

TEST_F(LayersStripTest, SelectionFollowsTheCommandsOperations) {
    // ids_[1] has the middle order, so top first it is item 1.
    model_->selectedLayerID = ids_[1];
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->selectedIndexPath, IndexPath(1, 0));
    EXPECT_FALSE(
        std::dynamic_pointer_cast<LayerCollectionViewCell>(cell(1))->imageViewSelectView()->isHidden());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<LayerCollectionViewCell>(cell(0))->imageViewSelectView()->isHidden());

    UUID added = UUID();
    // Order 4 puts the new layer on top, pushing the selected layer to item 2 while the selected
    // id stays.
    strip->addLayer(nullptr, added, 4, true, false);
    EXPECT_EQ(strip->selectedIndexPath, IndexPath(2, 0));
    EXPECT_EQ(model_->selectedLayerID, ids_[1]);

    // Deleting the top layer moves the selection back up to item 1; deleting the selected layer
    // then clears both id and index path.
    strip->deleteLayer(ids_[2]);
    EXPECT_EQ(strip->selectedIndexPath, IndexPath(1, 0));
    strip->deleteLayer(ids_[1]);
    EXPECT_EQ(model_->selectedLayerID, std::nullopt);
    EXPECT_EQ(strip->selectedIndexPath, std::nullopt);

    // The bottom-most selected, then deleted: the strip's index path points past the list for a moment.
    strip->selectLayer(ids_[0]);
    // Only ids_[0] and the added layer (order 4) remain, so the bottom layer is item 1.
    EXPECT_EQ(strip->selectedIndexPath, IndexPath(1, 0));
    strip->deleteLayer(ids_[0]);
    EXPECT_EQ(strip->selectedIndexPath, std::nullopt);
    strip->selectLayer(added);
    EXPECT_EQ(strip->selectedIndexPath, IndexPath(0, 0));
    // Moving an unknown id changes nothing; selecting one leaves no index path.
    strip->moveLayer(UUID(), 0);
    strip->selectLayer(UUID());
    EXPECT_EQ(strip->selectedIndexPath, std::nullopt);
    EXPECT_EQ(shownIds(), std::vector<UUID>{added});
}

TEST_F(LayersStripTest, FirstTapSelectsAndASecondTapOpensTheLayerMenu) {
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    StripAnswerer answerer(strip);
    NotificationRecorder recorder;
    // The first tap only posts the selection, which the answerer applies; no menu opens.
    tap(centreOf(cell(0)));
    ASSERT_EQ(recorder.names(), std::vector<std::string>{UI::menuLayerSelect});
    EXPECT_EQ(std::any_cast<UUID>(recorder.entries[0].object), ids_[2]);
    EXPECT_EQ(editor_->presentedViewController(), nullptr);

    recorder.clear();
    // A tap on the already selected cell opens the menu and posts nothing.
    tap(centreOf(cell(0)));
    EXPECT_TRUE(recorder.entries.empty());
    auto menu =
        std::dynamic_pointer_cast<LayersExtendedMenuViewController>(editor_->presentedViewController());
    ASSERT_TRUE(menu);
    // Beside the cell: its right edge 3 points left of the cell, its top 25 points above the cell's middle.
    Rect cellFrame = cell(0)->convert(cell(0)->bounds(), nullptr);
    Rect menuFrame = menu->view()->convert(menu->view()->bounds(), nullptr);
    EXPECT_NEAR(menuFrame.maxX(), cellFrame.minX() - 3, 1e-6);
    EXPECT_NEAR(menuFrame.minY(), cellFrame.midY() - 25, 1e-6);
    EXPECT_EQ(menuFrame.size, (Size{260, 70}));
}

TEST_F(LayersStripTest, DraggingTheBottomCellToTheTopMakesItTheTopLayer) {
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    StripAnswerer answerer(strip);
    NotificationRecorder recorder;
    // Drags the bottom cell (order 1) onto the top cell.
    drag(centreOf(cell(2)), centreOf(cell(0)), 12, 0.7);
    ASSERT_EQ(recorder.count(UI::menuLayersOrder), 1);
    auto moved = std::any_cast<std::shared_ptr<LayersViewModel::Layer>>(recorder.entries.back().object);
    EXPECT_EQ(moved->id, ids_[0]);
    // One above the top-most order 3, as dropOrder gives for a drop at the top.
    EXPECT_DOUBLE_EQ(moved->order, 4);
    EXPECT_EQ(shownIds(), (std::vector<UUID>{ids_[0], ids_[2], ids_[1]}));

    // Undo: the command moves the cell before it writes the old order back.
    strip->moveLayer(ids_[0], 0);
    moved->order = 1;
    EXPECT_EQ(shownIds(), (std::vector<UUID>{ids_[2], ids_[1], ids_[0]}));
}

TEST_F(LayersStripTest, OnlyLocalDragsMayDropAndOtherOperationsChangeNothing) {
    auto strip = showStrip();
    ASSERT_TRUE(strip);
    auto cv = strip->collectionView.lock();
    // A session from outside the app is refused.
    EXPECT_EQ(strip->dropSessionDidUpdate(*cv, DropSession{false, {}}, IndexPath(0, 0)).operation,
              DropOperation::forbidden);
    auto local = strip->dropSessionDidUpdate(*cv, DropSession{true, {}}, IndexPath(0, 0));
    EXPECT_EQ(local.operation, DropOperation::move);
    EXPECT_EQ(local.intent, DropIntent::insertAtDestinationIndexPath);

    NotificationRecorder recorder;
    DropCoordinator copy;
    copy.destinationIndexPath = IndexPath(0, 0);
    // A copy proposal reaches performDrop; the strip prints one line and posts nothing.
    copy.proposal = {DropOperation::copy, DropIntent::insertAtDestinationIndexPath};
    copy.items.push_back({DragItem{}, IndexPath(2, 0)});
    ::testing::internal::CaptureStdout();
    strip->performDrop(*cv, copy);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "unown operation\n");
    EXPECT_TRUE(recorder.entries.empty());

    // A destination past the last cell takes the bottom rule.
    DropCoordinator below;
    // Item 3 lies past the last cell, so the top layer takes half the bottom-most order: 1 / 2 =
    // 0.5.
    below.destinationIndexPath = IndexPath(3, 0);
    below.proposal = local;
    below.items.push_back({DragItem{}, IndexPath(0, 0)});
    strip->performDrop(*cv, below);
    ASSERT_EQ(recorder.count(UI::menuLayersOrder), 1);
    EXPECT_DOUBLE_EQ(model_->layer(ids_[2])->order, 0.5);
    // The cells follow the new order only after pending work runs.
    settle();
    EXPECT_EQ(shownIds(), (std::vector<UUID>{ids_[1], ids_[0], ids_[2]}));
}

} // namespace
} // namespace editor_testing
