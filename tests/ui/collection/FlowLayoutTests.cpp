/*
 * Tests CollectionViewFlowLayout geometry: justified vertical rows with a header and insets, grid
 * items keeping their columns when the last row is partly filled, a row that fits exactly despite
 * floating-point rounding, and a horizontal strip. A custom single-column layout then checks when
 * the collection view asks a layout to prepare again.
 */
#include <gtest/gtest.h>

#include "CollectionTestSupport.h"

namespace quorbel::ui {
namespace {

using FlowLayoutTest = testing::CollectionTest;

// The row is 200 − 5 − 5 = 190 points wide. Three 50-point items leave 40 points, which makes two
// gaps of 20. Rows start at 30 (header) + 5 (inset) = 35 and repeat every 50 + 10 = 60. Item 6 is
// in the third row at 155, so the content height is 155 + 50 + 5 = 210.
TEST_F(FlowLayoutTest, VerticalRowsAreJustifiedWithHeaderAndInsets) {
    layout_->minimumLineSpacing = 10;
    layout_->minimumInteritemSpacing = 10;
    layout_->sectionInset = {5, 5, 5, 5};
    layout_->headerReferenceSize = {0, 30};
    show({range(7)});
    struct Case {
        int item;
        Rect frame;
    };
    // 190 points of row: three 50-point items, gaps widened to 20.
    for (const Case& c : {Case{0, {5, 35, 50, 50}}, Case{1, {75, 35, 50, 50}}, Case{2, {145, 35, 50, 50}},
                          Case{3, {5, 95, 50, 50}}, Case{6, {5, 155, 50, 50}}}) {
        EXPECT_EQ(collection_->layoutAttributesForItem({c.item, 0})->frame, c.frame) << c.item;
    }
    auto header = layout_->layoutAttributesForSupplementaryView(collectionElementKindSectionHeader, {0, 0});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, (Rect{0, 0, 200, 30}));
    EXPECT_EQ(layout_->collectionViewContentSize(), (Size{200, 210}));
    EXPECT_EQ(collection_->contentSize(), (Size{200, 210}));
}

TEST_F(FlowLayoutTest, ItemsOfOneSizeStandInTheColumnsOfAFullRowHoweverFewAreLeft) {
    // Square items sized so that `columns` of them with 20-point gaps span the width exactly, as in the
    // projects grid; the layout's own gap between items is at most that. With it equal, three columns give
    // sides in thirds of a point, whose sums are not exact in binary.
    struct Grid {
        double width;
        int columns;
    };
    for (Grid grid : {Grid{375, 2}, Grid{500, 3}, Grid{700, 4}, Grid{300, 3}}) {
        const double gap = 20;
        // For example, 375 points over 2 columns gives (375 − 20) / 2 = 177.5, and 300 over 3
        // gives (300 − 40) / 3 ≈ 86.67.
        const double side = (grid.width - gap * (grid.columns - 1)) / grid.columns;
        // Each spacing is at most the 20-point gap, so a full row of `columns` items always fits
        // on one line.
        for (double interitem : {0.0, 10.0, gap}) {
            // Counts of one to seven include last rows that are only partly filled, and those
            // items must still sit in the full-row columns rather than being spread out.
            for (int count = 1; count <= 7; ++count) {
                SCOPED_TRACE(::testing::Message()
                             << grid.width << " pt wide, " << grid.columns << " columns, " << count
                             << " items, " << interitem << " pt between items");
                collection_->setFrame({0, 0, grid.width, 600});
                source_->itemSize = Size{side, side};
                source_->lineSpacing = gap;
                layout_->minimumInteritemSpacing = interitem;
                // Makes the next layout pass recompute with the new sizes and spacing.
                layout_->invalidateLayout();
                show({range(count)});
                for (int i = 0; i < count; ++i) {
                    const int column = i % grid.columns, row = i / grid.columns;
                    Rect frame = collection_->layoutAttributesForItem({i, 0})->frame;
                    // The 1e-9 tolerance allows for binary rounding error but not for a shifted
                    // column.
                    EXPECT_NEAR(frame.minX(), column * (side + gap), 1e-9) << "item " << i;
                    EXPECT_NEAR(frame.minY(), row * (side + gap), 1e-9) << "item " << i;
                }
            }
        }
    }
}

TEST_F(FlowLayoutTest, ARowThatFitsExactlyDoesNotWrapOnRounding) {
    collection_->setFrame({0, 0, 768, 300});
    // Each side is (768 − 70) / 3 ≈ 232.67, so three sides plus two 35-point gaps sum to 768 in
    // exact arithmetic. The floating-point sum may land just above 768.
    source_->itemSize = Size{(768.0 - 70) / 3, 100};
    layout_->minimumInteritemSpacing = 35;
    show({range(4)});
    // The third item stays on the first row even if the rounded sum exceeds the width.
    EXPECT_DOUBLE_EQ(collection_->layoutAttributesForItem({2, 0})->frame.minY(), 0);
    // The fourth item has no room left and starts the next row.
    EXPECT_GT(collection_->layoutAttributesForItem({3, 0})->frame.minY(), 0);
}

// In a horizontal strip the line spacing separates the columns, so the pitch is 56 + 13 = 69 and
// the content width is 5 × 56 + 4 × 13 = 332.
TEST_F(FlowLayoutTest, HorizontalStripSpacesItemsByTheLineSpacing) {
    collection_->setFrame({0, 0, 200, 56});
    layout_->scrollDirection = CollectionViewScrollDirection::horizontal;
    source_->itemSize = Size{56, 56};
    source_->lineSpacing = 13;
    show({range(5)});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(collection_->layoutAttributesForItem({i, 0})->frame, (Rect{i * 69.0, 0, 56, 56})) << i;
    EXPECT_EQ(collection_->contentSize(), (Size{5 * 56 + 4 * 13, 56}));
}

// A custom layout: one column of 40-point rows.
class ColumnLayout : public CollectionViewLayout {
public:
    int prepares = 0;
    // Rebuilds every attribute from the item count and the current width, so a change of width
    // needs a new prepare. `prepares` counts the calls.
    void prepare() override {
        ++prepares;
        items.clear();
        // Only section 0 is laid out.
        int n = collectionView()->numberOfItems(0);
        for (int i = 0; i < n; ++i) {
            auto a = CollectionViewLayoutAttributes::forCell({i, 0});
            a->frame = {0, i * 40.0, collectionView()->bounds().size.width, 40};
            items.push_back(a);
        }
    }
    // Each item adds 40 points of height, and the width follows the view's bounds.
    Size collectionViewContentSize() const override {
        return {collectionView()->bounds().size.width, 40.0 * static_cast<double>(items.size())};
    }
    std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>
    layoutAttributesForElements(const Rect& rect) const override {
        std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> out;
        for (const auto& a : items) {
            if (a->frame.intersects(rect))
                out.push_back(a);
        }
        return out;
    }
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath p) const override {
        // Returns nullptr for an index outside the prepared items.
        return p.item >= 0 && p.item < static_cast<int>(items.size())
                   ? items[static_cast<std::size_t>(p.item)]
                   : nullptr;
    }
    std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> items;
};

TEST_F(FlowLayoutTest, CustomLayoutPreparesAfterInvalidationAndWidthChangesButNotWhenScrolling) {
    auto column = std::make_shared<ColumnLayout>();
    collection_->setCollectionViewLayout(column);
    show({range(30)});
    EXPECT_EQ(column->prepares, 1);
    // 300 / 40 = 7.5, so eight rows are at least partly visible.
    EXPECT_EQ(collection_->visibleCells().size(), 8u); // 300 / 40 rounded up
    collection_->setContentOffset({0, 400});
    collection_->layoutIfNeeded();
    // Scrolling alone does not prepare the layout again.
    EXPECT_EQ(column->prepares, 1);
    EXPECT_EQ(valueAt(10), 10);
    column->invalidateLayout();
    collection_->layoutIfNeeded();
    EXPECT_EQ(column->prepares, 2);
    collection_->setFrame({0, 0, 150, 300});
    collection_->layoutIfNeeded();
    // A change of width prepares the layout again, so the cells take the new 150-point width.
    EXPECT_EQ(column->prepares, 3);
    EXPECT_EQ(collection_->cellForItem({10, 0})->frame().width(), 150);
}

} // namespace
} // namespace quorbel::ui
