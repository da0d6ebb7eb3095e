/*
 * Tests reordering. A long press drives the collection view's interactive movement through begin,
 * update, end and cancel calls. In the drag-and-drop path, the drag and drop delegates decide what
 * may be dragged and update the model and the view themselves. pressAndDrag simulates the whole
 * gesture, and expectCellsMatchTheModel checks that each shown cell still carries its model value
 * after each drop.
 */
#include <gtest/gtest.h>

#include "CollectionTestSupport.h"
#include "platform/ui/GestureRecognizer.h"

namespace quorbel::ui {
namespace {

// Reordering as an app wires it: a long press drives the collection view's interactive movement.
class ReorderTest : public testing::CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        // Maps each gesture state to one movement call, using the touch location in the collection
        // view's coordinates.
        press_ = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& r) {
            Point at = r.location(collection_);
            switch (r.state()) {
            case GestureRecognizerState::began:
                // Movement begins only when the press lands on an item.
                if (auto ip = collection_->indexPathForItem(at))
                    collection_->beginInteractiveMovementForItem(*ip);
                break;
            case GestureRecognizerState::changed:
                collection_->updateInteractiveMovementTargetPosition(at);
                break;
            case GestureRecognizerState::ended:
                collection_->endInteractiveMovement();
                break;
            // Any other state, such as cancelled or failed, abandons the movement.
            default:
                collection_->cancelInteractiveMovement();
            }
        });
        collection_->addGestureRecognizer(press_);
    }
    void pressAndDrag(Point from, Point to) {
        touch(1, TouchPhase::began, from);
        // Holds for 0.6 s with no movement, then moves in ten 0.02 s steps along a straight line,
        // finishing exactly on `to`.
        advance(0.6);
        for (int i = 1; i <= 10; ++i) {
            advance(0.02);
            touch(1, TouchPhase::moved, from + (to - from) * (i / 10.0));
        }
        touch(1, TouchPhase::ended, to);
        advance(0.5);
    }
    void expectCellsMatchTheModel() {
        // Assumes every item has a cell on screen, since valueAt gives -1 for the others. The
        // small lists used here fit in the view.
        for (int i = 0; i < collection_->numberOfItems(0); ++i)
            EXPECT_EQ(valueAt(i), source_->sections[0][static_cast<std::size_t>(i)]) << i;
    }
    std::shared_ptr<LongPressGestureRecognizer> press_;
};

TEST_F(ReorderTest, DragAndDropLeavesDataSourceAndCellsInTheSameOrder) {
    show({range(6)});
    pressAndDrag(centreOf(0), centreOf(4));
    // One drop leads to exactly one moveItem call on the data source.
    EXPECT_EQ(source_->log, (std::vector<std::string>{"move 0->4"}));
    EXPECT_EQ(source_->sections[0], (std::vector<int>{1, 2, 3, 4, 0, 5}));
    expectCellsMatchTheModel();
    // After the drop, the moved cell rests at its laid-out frame.
    EXPECT_EQ(collection_->cellForItem({4, 0})->frame(), collection_->layoutAttributesForItem({4, 0})->frame);
}

TEST_F(ReorderTest, DropBeyondTheLastItemLandsOnTheLastPlaceAndADropInPlaceDoesNothing) {
    show({range(5)});
    // The point (190, 290) lies below and to the right of the last item, so the destination is
    // placed at the last index, 4.
    pressAndDrag(centreOf(1), {190, 290});
    EXPECT_EQ(source_->sections[0], (std::vector<int>{0, 2, 3, 4, 1}));
    expectCellsMatchTheModel();
    source_->log.clear();
    // Moving four points keeps the drag over item 2, so no move is reported.
    pressAndDrag(centreOf(2), centreOf(2) + Point{4, 4});
    EXPECT_TRUE(source_->log.empty());
    expectCellsMatchTheModel();
}

TEST_F(ReorderTest, WhileDraggingTheOtherCellsMakeRoomAndCancelPutsThemBack) {
    show({range(5)});
    // Drives the movement directly, without the gesture.
    ASSERT_TRUE(collection_->beginInteractiveMovementForItem({0, 0}));
    collection_->updateInteractiveMovementTargetPosition(
        collection_->layoutAttributesForItem({2, 0})->center());
    // Items 1 and 2 moved one place towards the start.
    EXPECT_EQ(collection_->cellForItem({1, 0})->frame(), collection_->layoutAttributesForItem({0, 0})->frame);
    EXPECT_EQ(collection_->cellForItem({2, 0})->frame(), collection_->layoutAttributesForItem({1, 0})->frame);
    // Cancelling moves no data and returns the shifted cells to their own places.
    collection_->cancelInteractiveMovement();
    advance(0.5);
    EXPECT_TRUE(source_->log.empty());
    EXPECT_EQ(collection_->cellForItem({1, 0})->frame(), collection_->layoutAttributesForItem({1, 0})->frame);
}

// The drag-and-drop path: the drop delegate decides and updates the view itself.
class DropRecorder : public CollectionViewDragDelegate, public CollectionViewDropDelegate {
public:
    explicit DropRecorder(testing::ValuesSource& source) : source_(source) {}
    // An item with a negative value returns no drag items, so no drag starts from it.
    std::vector<DragItem> itemsForBeginning(CollectionView&, IndexPath p) override {
        if (source_.sections[0][static_cast<std::size_t>(p.item)] < 0)
            return {};
        return {DragItem{{}, source_.sections[0][static_cast<std::size_t>(p.item)]}};
    }
    DropProposal dropSessionDidUpdate(CollectionView&, const DropSession& session,
                                      std::optional<IndexPath>) override {
        // Only drags that start in this app are accepted, as a move that inserts at the
        // destination. Any other drag is forbidden.
        return session.hasLocalDragSession
                   ? DropProposal{DropOperation::move, DropIntent::insertAtDestinationIndexPath}
                   : DropProposal{DropOperation::forbidden, DropIntent::unspecified};
    }
    // Records the first item's source and destination, then changes the model and the view in one
    // batch: it removes the item at the source and reinserts it at the destination, the same order
    // ValuesSource::moveItem uses.
    void performDrop(CollectionView& cv, DropCoordinator& coordinator) override {
        ASSERT_TRUE(coordinator.destinationIndexPath);
        IndexPath s = *coordinator.items.front().sourceIndexPath, d = *coordinator.destinationIndexPath;
        drops.push_back({s.item, d.item});
        auto& items = source_.sections[0];
        int v = items[static_cast<std::size_t>(s.item)];
        cv.performBatchUpdates([&] {
            items.erase(items.begin() + s.item);
            items.insert(items.begin() + d.item, v);
            cv.deleteItems({s});
            cv.insertItems({d});
        });
        // Hands the dragged item to the coordinator at its new index path.
        coordinator.drop(coordinator.items.front().dragItem, d);
    }
    std::vector<std::pair<int, int>> drops;

private:
    // Held by reference, so the source must outlive the recorder. Both live for the length of the
    // test.
    testing::ValuesSource& source_;
};

TEST_F(ReorderTest, DragDelegatesReceiveTheSourceAndAClampedDestination) {
    // Removes the long press so only the drag interaction reacts to the press.
    collection_->removeGestureRecognizer(press_);
    auto recorder = std::make_shared<DropRecorder>(*source_);
    collection_->dragDelegate = recorder;
    collection_->dropDelegate = recorder;
    collection_->dragInteractionEnabled = true;
    show({{10, 11, 12, -1, 14}});
    pressAndDrag(centreOf(4), centreOf(0));
    pressAndDrag(centreOf(1), {195, 295});
    // Trace: {10,11,12,-1,14} first becomes {14,10,11,12,-1}. Value 10 is then dropped past the
    // end, clamped to index 4, giving {14,11,12,-1,10}.
    pressAndDrag(centreOf(3), centreOf(0)); // the item whose value is -1 offers nothing to drag
    EXPECT_EQ(recorder->drops, (std::vector<std::pair<int, int>>{{4, 0}, {1, 4}}));
    EXPECT_EQ(source_->sections[0], (std::vector<int>{14, 11, 12, -1, 10}));
    expectCellsMatchTheModel();
    // A drag from outside the app is refused.
    EXPECT_EQ(recorder->dropSessionDidUpdate(*collection_, DropSession{false, {}}, IndexPath{0, 0}).operation,
              DropOperation::forbidden);
}

} // namespace
} // namespace quorbel::ui
