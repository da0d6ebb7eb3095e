// The wheel over a collection view, and its offset kept within the items when they go and the view grows.
#include <gtest/gtest.h>

#include "CollectionTestSupport.h"

namespace quorbel::ui::testing {
namespace {

constexpr double kNotch = 120;

// Thirty 100-point squares in two columns without gaps: fifteen rows, 1500 points, in a 300-point view.
class CollectionWheelTest : public CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        source_->itemSize = Size{100, 100};
        source_->lineSpacing = 0;
        layout_->minimumInteritemSpacing = 0;
        show({range(30)});
    }
    bool wheel(double down, Point at = {100, 150}) { return window_->sendWheel({at, {0, down}}); }
};

TEST_F(CollectionWheelTest, NotchesScrollTheItemsToTheLastRowAndNeverSelect) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(wheel(kNotch));
    EXPECT_EQ(collection_->contentOffset(), (Point{0, 480}));
    window_->layoutIfNeeded();
    EXPECT_EQ(valueAt(8), 8) << "the fifth row is on screen";
    for (int i = 0; i < 10; ++i)
        wheel(kNotch);
    EXPECT_EQ(collection_->contentOffset(), (Point{0, 1200}));
    EXPECT_FALSE(wheel(kNotch));
    window_->layoutIfNeeded();
    EXPECT_EQ(valueAt(29), 29);
    advance(1);
    EXPECT_TRUE(source_->log.empty()) << "nothing selected";
    EXPECT_TRUE(collection_->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionWheelTest, ItemsDeletedAtTheEndAndATallerViewLeaveTheOffsetAtTheNewEnd) {
    collection_->setAutoresizingMask(AutoresizingMask::flexibleHeight);
    for (int i = 0; i < 10; ++i)
        wheel(kNotch);
    ASSERT_EQ(collection_->contentOffset(), (Point{0, 1200}));
    advance(1);
    // Three rows go: 1200 points of content.
    source_->sections[0].resize(24);
    collection_->deleteItems({{24, 0}, {25, 0}, {26, 0}, {27, 0}, {28, 0}, {29, 0}});
    advance(1);
    window_->layoutIfNeeded();
    EXPECT_EQ(collection_->contentOffset(), (Point{0, 900}));
    // The window grows by 300 points and the view with it.
    window_->setFrame({0, 0, 200, 600});
    window_->layoutIfNeeded();
    ASSERT_EQ(collection_->bounds().size, (Size{200, 600}));
    EXPECT_EQ(collection_->contentOffset(), (Point{0, 600}));
    EXPECT_EQ(collection_->convert(collection_->layoutAttributesForItem({23, 0})->frame, nullptr).maxY(), 600)
        << "the last row ends at the window's bottom";
    EXPECT_TRUE(wheel(-kNotch));
    EXPECT_EQ(collection_->contentOffset(), (Point{0, 480}));
}

TEST_F(CollectionWheelTest, ItemsThatReflowIntoMoreRowsKeepAnOffsetTheirNewContentReaches) {
    collection_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    for (int i = 0; i < 10; ++i)
        wheel(kNotch);
    ASSERT_EQ(collection_->contentOffset(), (Point{0, 1200}));
    advance(1);
    // One column of thirty rows, 3000 points, in a view 150 by 600: the offset is still within reach.
    window_->setFrame({0, 0, 150, 600});
    window_->layoutIfNeeded();
    ASSERT_EQ(collection_->contentSize(), (Size{150, 3000}));
    EXPECT_EQ(collection_->contentOffset(), (Point{0, 1200}));
}

} // namespace
} // namespace quorbel::ui::testing
