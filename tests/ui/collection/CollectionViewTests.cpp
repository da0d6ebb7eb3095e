/*
 * Tests of CollectionView behaviour on the shared fixture. They cover creating cells only for
 * visible items and reusing them while scrolling, batch updates and moves that keep each cell with
 * its value, fatal errors on count mismatches, tap selection and its delegate reports, scrolling a
 * selected item into view (including a selection made from inside cellForItem), and section
 * headers.
 */
#include <gtest/gtest.h>

#include <set>

#include "CollectionTestSupport.h"

namespace quorbel::ui {
namespace {

using CollectionViewTest = testing::CollectionTest;

TEST_F(CollectionViewTest, OnlyVisibleItemsHaveCellsAndScrolledOutCellsAreReused) {
    show({range(300)});
    // Rows of three 50-point cells every 60 points in 300 points: five rows.
    EXPECT_EQ(collection_->visibleCells().size(), 15u);
    EXPECT_EQ(collection_->numberOfItems(0), 300);
    int madeAtStart = source_->cellsMade;
    // Steps of 37 points are not a multiple of the 60-point row pitch, so rows enter and leave at
    // many different phases.
    for (int y = 0; y <= 5000; y += 37) {
        collection_->setContentOffset({0, static_cast<double>(y)});
        collection_->layoutIfNeeded();
    }
    // At most six new cells are made, two partial rows of three, so scrolled-out cells must be
    // coming back from the reuse pool.
    EXPECT_LE(source_->cellsMade, madeAtStart + 6);
    for (const auto& ip : collection_->indexPathsForVisibleItems()) {
        auto cell = std::static_pointer_cast<testing::ValueCell>(collection_->cellForItem(ip));
        EXPECT_EQ(cell->value, ip.item);
        EXPECT_EQ(collection_->indexPath(cell), ip);
        // Every cell visible at the end has been recycled at least once.
        EXPECT_GT(cell->reuses, 0);
    }
}

TEST_F(CollectionViewTest, BatchUpdatesKeepEachCellWithItsValue) {
    show({range(6)});
    auto cellOf3 = collection_->cellForItem({3, 0});
    bool done = false;
    collection_->performBatchUpdates(
        [&] {
            // The model becomes {42,0,2,3,4,5}: one deletion and one insertion both fall before
            // index 3, so value 3 stays at index 3.
            source_->sections[0].erase(source_->sections[0].begin() + 1); // value 1 goes
            source_->sections[0].insert(source_->sections[0].begin(), 42);
            collection_->deleteItems({{1, 0}});
            collection_->insertItems({{0, 0}});
        },
        [&](bool) { done = true; });
    // Gives the batch time to finish so the completion block sets `done`.
    advance(0.5);
    EXPECT_TRUE(done);
    // The same cell object still shows item 3, so the batch did not rebuild unaffected cells.
    EXPECT_EQ(collection_->cellForItem({3, 0}), cellOf3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(valueAt(i), source_->sections[0][static_cast<std::size_t>(i)]) << i;
    // Stale or pointless moves are ignored.
    collection_->moveItem({2, 0}, {2, 0});
    // Index 17 is past the six items, and the check below shows the model's first value is
    // unchanged.
    collection_->moveItem({17, 0}, {0, 0});
    EXPECT_EQ(valueAt(0), 42);
}

// The selection and the cell both stay attached to the moved item.
TEST_F(CollectionViewTest, MoveKeepsTheCellAndSelectionFollowsTheItem) {
    show({range(5)});
    collection_->selectItem(IndexPath{1, 0}, false, CollectionViewScrollPosition::none);
    auto moved = collection_->cellForItem({1, 0});
    std::swap(source_->sections[0][1], source_->sections[0][4]);
    // Model order after moving 1 to 4: 0 2 3 4 1.
    source_->sections[0] = {0, 2, 3, 4, 1};
    // Moves item 1 to the last place of the five items.
    collection_->moveItem({1, 0}, {4, 0});
    advance(0.5);
    EXPECT_EQ(collection_->cellForItem({4, 0}), moved);
    EXPECT_EQ(collection_->indexPathsForSelectedItems(), (std::vector<IndexPath>{{4, 0}}));
    EXPECT_TRUE(moved->isSelected());
}

TEST_F(CollectionViewTest, CountMismatchIsAFatalError) {
    // The threadsafe style runs the death statement in a freshly started copy of the test binary,
    // not in a forked copy of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    show({range(4)});
    // Two items are added to the model but only one insertion is announced: the model has 6 items
    // against the 4 + 1 the view expects.
    EXPECT_DEATH(
        {
            source_->sections[0].push_back(99);
            source_->sections[0].push_back(100);
            collection_->insertItems({{4, 0}});
        },
        "invalid number of items in section 0");
    // Only four items exist, so deleting item 9 aborts.
    EXPECT_DEATH(collection_->deleteItems({{9, 0}}), "attempt to delete item 9");
}

TEST_F(CollectionViewTest, TapsSelectOneItemAtATime) {
    show({range(9)});
    tapAt(centreOf(4));
    EXPECT_EQ(collection_->indexPathsForSelectedItems(), (std::vector<IndexPath>{{4, 0}}));
    EXPECT_TRUE(collection_->cellForItem({4, 0})->isSelected());
    // Selecting item 2 deselects item 4 first, which gives the logged order select, deselect,
    // select.
    tapAt(centreOf(2));
    EXPECT_FALSE(collection_->cellForItem({4, 0})->isSelected());
    EXPECT_EQ(source_->log, (std::vector<std::string>{"select 4", "deselect 4", "select 2"}));
    // Programmatic changes do not report; stale index paths are harmless.
    collection_->deselectItem({8, 0}, false);
    collection_->deselectItem({50, 0}, false);
    collection_->selectItem(IndexPath{50, 0}, false, CollectionViewScrollPosition::none);
    // Passing nullopt clears the whole selection.
    collection_->selectItem(std::nullopt, false, CollectionViewScrollPosition::none);
    EXPECT_TRUE(collection_->indexPathsForSelectedItems().empty());
    // None of the programmatic calls added a log entry.
    EXPECT_EQ(source_->log.size(), 3u);
}

TEST_F(CollectionViewTest, SelectingCanScrollTheItemToTheMiddle) {
    show({range(90)});
    collection_->selectItem(IndexPath{30, 0}, false, CollectionViewScrollPosition::centeredVertically);
    collection_->layoutIfNeeded();
    // Item 30 is in row 10 (y 600...650): its middle at the middle of the 300-point view.
    EXPECT_DOUBLE_EQ(collection_->contentOffset().y, 625 - 150);
    ASSERT_TRUE(collection_->cellForItem({30, 0}));
    EXPECT_TRUE(collection_->cellForItem({30, 0})->isSelected());
    // Item 89 is in the last row, so centring it would scroll past the end, and the offset stops
    // at the content height minus the 300-point view height.
    collection_->selectItem(IndexPath{89, 0}, false, CollectionViewScrollPosition::centeredVertically);
    EXPECT_DOUBLE_EQ(collection_->contentOffset().y, collection_->contentSize().height - 300);
}

// The crop strip selects its current item while handing out cells.
class SelectingSource : public testing::ValuesSource {
public:
    // The selection request comes while the view is still asking for cells, when item 0 is
    // requested.
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath p) override {
        if (p.item == 0)
            cv.selectItem(IndexPath{20, 0}, false, CollectionViewScrollPosition::centeredHorizontally);
        return ValuesSource::cellForItem(cv, p);
    }
};

// The strip is 200 by 56 with 56-point items 13 points apart, a 69-point pitch. Item 20 starts at
// 20 × 69 = 1380, so its middle is at 1408, and centring it in the 200-point width gives an offset
// of 1408 − 100 = 1308.
TEST_F(CollectionViewTest, SelectingWithScrollFromInsideCellForItemShowsTheItem) {
    source_ = std::make_shared<SelectingSource>();
    collection_->setFrame({0, 0, 200, 56});
    layout_->scrollDirection = CollectionViewScrollDirection::horizontal;
    source_->itemSize = Size{56, 56};
    source_->lineSpacing = 13;
    show({range(30)});
    ASSERT_TRUE(collection_->cellForItem({20, 0}));
    EXPECT_TRUE(collection_->cellForItem({20, 0})->isSelected());
    EXPECT_DOUBLE_EQ(collection_->contentOffset().x, 20 * 69 + 28 - 100);
}

class HeaderView : public CollectionReusableView {
public:
    // Set by the source when the header is dequeued, and -1 until then.
    int section = -1;
};

// Section headers from the data source, and the display reports.
class SectionedSource : public testing::ValuesSource {
public:
    std::shared_ptr<CollectionReusableView>
    viewForSupplementaryElement(CollectionView& cv, const std::string& kind, IndexPath p) override {
        // The cast relies on the "header" registration made in the test, whose factory produces
        // HeaderView.
        auto header =
            std::static_pointer_cast<HeaderView>(cv.dequeueReusableSupplementaryView(kind, "header", p));
        header->section = p.section;
        return header;
    }
    // Records each cell as it is about to be shown.
    void willDisplay(CollectionView&, CollectionViewCell&, IndexPath p) override { displayed.push_back(p); }
    std::vector<IndexPath> displayed;
};

// Headers are 80 points tall, over two sections of 2 and 3 items.
TEST_F(CollectionViewTest, SectionHeadersAreDequeuedAndPlacedAboveTheirItems) {
    auto source = std::make_shared<SectionedSource>();
    source_ = source;
    collection_->registerSupplementaryView([] { return std::make_shared<HeaderView>(); },
                                           collectionElementKindSectionHeader, "header");
    layout_->headerReferenceSize = {0, 80};
    show({range(2), range(3)});
    std::vector<std::shared_ptr<HeaderView>> headers;
    for (const auto& sub : collection_->subviews()) {
        if (auto h = std::dynamic_pointer_cast<HeaderView>(sub))
            headers.push_back(h);
    }
    ASSERT_EQ(headers.size(), 2u);
    for (const auto& h : headers) {
        auto cellTop = collection_->layoutAttributesForItem({0, h->section})->frame.minY();
        // Each header spans the full 200-point width and ends exactly where its section's first
        // cell begins.
        EXPECT_EQ(h->frame(), (Rect{0, cellTop - 80, 200, 80}));
    }
    // All five cells fit in the 300-point view, and each was reported once.
    EXPECT_EQ(source->displayed.size(), 5u);
}

} // namespace
} // namespace quorbel::ui
