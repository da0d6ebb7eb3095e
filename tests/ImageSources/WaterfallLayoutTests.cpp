/*
 * Tests WaterfallLayout through Grid, a data source and layout delegate whose answers are plain
 * fields and lambdas that each test overwrites before calling prepare(). prepare() reloads the
 * 375-point-wide collection view and rebuilds the layout, and frames are then read back by index
 * path. The tests cover column width and placement in waterfall and flow sections, insets and
 * footers, guards against bad sizes, the fallback chain for automatic sizes, when the layout asks
 * to be rebuilt, rectangle queries, and self-sizing cells through real layout passes.
 */
#include <gtest/gtest.h>

#include "ImageSources/WaterfallLayout.h"
#include "platform/ui/collection/CollectionView.h"

#include <functional>

using namespace quorbel::ui;

namespace {

// Counts per section, and one layout and item size table the test fills.
class Grid : public CollectionViewDataSource, public WaterfallLayoutDelegate {
public:
    // One empty section until a test sets counts; numberOfItems indexes the vector directly, so
    // section numbers must stay within its size.
    std::vector<int> counts{0};
    // Default arrangement: two balanced waterfall columns.
    std::function<WaterfallLayout::Layout(int)> arrangement = [](int) {
        return WaterfallLayout::Layout::waterfall(2, WaterfallLayout::DistributionMethod::balanced);
    };
    std::function<Size(IndexPath)> size = [](IndexPath) { return Size{100, 100}; };
    // An unset optional lets the layout use its own default.
    std::optional<double> headerHeight, footerHeight;
    std::optional<EdgeInsets> headerInset, sectionInset;
    std::optional<Size> estimated;

    int numberOfSections(CollectionView&) override { return static_cast<int>(counts.size()); }
    int numberOfItems(CollectionView&, int section) override {
        return counts[static_cast<std::size_t>(section)];
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath) override {
        return std::make_shared<CollectionViewCell>();
    }
    WaterfallLayout::Layout collectionViewLayoutForSection(int section) override {
        return arrangement(section);
    }
    Size sizeForItem(CollectionView&, WaterfallLayout&, IndexPath indexPath) override {
        return size(indexPath);
    }
    std::optional<double> headerHeightForSection(CollectionView&, WaterfallLayout&, int) override {
        return headerHeight;
    }
    std::optional<double> footerHeightForSection(CollectionView&, WaterfallLayout&, int) override {
        return footerHeight;
    }
    std::optional<EdgeInsets> headerInsetForSection(CollectionView&, WaterfallLayout&, int) override {
        return headerInset;
    }
    std::optional<EdgeInsets> sectionInsetForSection(CollectionView&, WaterfallLayout&, int) override {
        return sectionInset;
    }
    std::optional<Size> estimatedSizeForItem(CollectionView&, WaterfallLayout&, IndexPath) override {
        return estimated;
    }
};

class WaterfallLayoutTests : public ::testing::Test {
protected:
    void SetUp() override {
        layout = WaterfallLayout::make();
        grid = std::make_shared<Grid>();
        // The delegate is set before the view is built, so the very first layout pass already has
        // Grid's answers.
        layout->delegate = grid;
        view = std::make_shared<CollectionView>(Rect(0, 0, 375, 600), layout);
        view->setDataSource(grid);
    }
    // Reloading first makes the view pick up new counts; prepare() then builds the attributes that
    // frameOf reads.
    void prepare() {
        view->reloadData();
        layout->prepare();
    }
    // The result is dereferenced without a check, so call this only for index paths that exist.
    Rect frameOf(int item, int section = 0) {
        return layout->layoutAttributesForItem(IndexPath(item, section))->frame;
    }

    std::shared_ptr<WaterfallLayout> layout;
    std::shared_ptr<Grid> grid;
    std::shared_ptr<CollectionView> view;
};

TEST_F(WaterfallLayoutTests, WorkedExampleOfTheStockImageGrid) {
    const Size photos[] = {{640, 427}, {427, 640}, {640, 640}};
    grid->counts = {3};
    // Each photo is requested at the full 375 width with its aspect ratio kept; the layout scales
    // it down to the column width.
    grid->size = [&](IndexPath p) {
        const Size s = photos[p.item];
        return Size{375, 375 * s.height / s.width};
    };
    prepare();
    // Columns are floor((375 - 10) / 2) = 182 wide with a 10-point gap, so column 1 starts at 192;
    // heights scale and round down, so 182 * 427 / 640 gives 121 and 182 * 640 / 427 gives 272.
    EXPECT_EQ(frameOf(0), Rect(0, 0, 182, 121));
    EXPECT_EQ(frameOf(1), Rect(192, 0, 182, 272));
    // Item 2 goes to the shorter column: column 0 ends at 121 + 10 = 131, against 272 + 10 = 282
    // for column 1, and the square photo is 182 high.
    EXPECT_EQ(frameOf(2), Rect(0, 131, 182, 182));
    // The content height is the bottom of item 2, 131 + 182 = 313.
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{375, 313}));
}

TEST_F(WaterfallLayoutTests, ColumnChoiceFollowsTheDistributionMethod) {
    grid->counts = {4};
    // Item 0 is very tall, so an equal section still puts item 2 under it while balanced avoids it.
    grid->size = [](IndexPath p) { return p.item == 0 ? Size{100, 400} : Size{100, 100}; };
    // In the expected columns, equal puts item n in column n mod 2; balanced puts both items 2 and
    // 3 in column 1, which stays the shorter one (110, then 220, against 410).
    struct Case {
        WaterfallLayout::DistributionMethod method;
        int columnOfItem2, columnOfItem3;
    } cases[] = {{WaterfallLayout::DistributionMethod::equal, 0, 1},
                 {WaterfallLayout::DistributionMethod::balanced, 1, 1}};
    for (const auto& c : cases) {
        // Capturing c by reference is fine here, because the lambda is only called inside
        // prepare() in the same iteration.
        grid->arrangement = [&](int) { return WaterfallLayout::Layout::waterfall(2, c.method); };
        prepare();
        // Column 1 starts at x = 182 + 10 = 192.
        EXPECT_EQ(frameOf(2).origin.x, c.columnOfItem2 * 192.0);
        EXPECT_EQ(frameOf(3).origin.x, c.columnOfItem3 * 192.0);
    }
    // Equal heights: the tie goes to column 0.
    grid->size = [](IndexPath) { return Size{100, 100}; };
    grid->counts = {3};
    prepare();
    // With every height equal, balanced picks column 0 for item 2.
    EXPECT_EQ(frameOf(2).origin.x, 0);
}

TEST_F(WaterfallLayoutTests, FlowRowsAlignAndTheFooterFollowsTheLastItem) {
    grid->counts = {7};
    grid->arrangement = [](int) { return WaterfallLayout::Layout::flow(3); };
    grid->sectionInset = EdgeInsets{5, 10, 20, 10};
    grid->footerHeight = 30;
    // Heights in a 115-point column (floor((375 - 20 - 20) / 3) = 111 wide): item 1 of each row is tallest.
    grid->size = [](IndexPath p) { return p.item % 3 == 1 ? Size{111, 222} : Size{111, 111}; };
    prepare();
    EXPECT_EQ(frameOf(0).size.width, 111);
    EXPECT_EQ(frameOf(0).origin.y, 5);
    EXPECT_EQ(frameOf(2).origin.y, 5);
    // A flow row is as tall as its tallest item, 222, plus the 10-point line spacing.
    EXPECT_EQ(frameOf(3).origin.y, 5 + 222 + 10);
    // Item 6 starts the third row at the left inset.
    EXPECT_EQ(frameOf(6).origin, (Point{10, 5 + 2 * (222 + 10)}));
    const auto footer = layout->footersAttribute().at(0)->frame;
    // The footer sits below the last item by the section's bottom inset of 20.
    EXPECT_EQ(footer.origin.y, frameOf(6).maxY() + 20);
    EXPECT_EQ(layout->collectionViewContentSize().height, footer.maxY());
}

TEST_F(WaterfallLayoutTests, EmptySectionsAndZeroHeightHeadersStillTakeTheirInsets) {
    grid->counts = {0, 1};
    grid->headerHeight = 0;
    grid->headerInset = EdgeInsets{7, 0, 50, 0};
    grid->sectionInset = EdgeInsets{3, 0, 4, 0};
    prepare();
    // A zero header height produces no header attributes, yet the header inset still moves the
    // offset down.
    EXPECT_TRUE(layout->headersAttribute().empty());
    EXPECT_TRUE(layout->sectionItemAttributes()[0].empty());
    // Section 0: 7 + 3 = 10 is the item top; its footer band starts at 10 - 10 + 4 = 4.
    EXPECT_EQ(layout->columnHeights()[0][0], 4);
    // Section 1 starts at 4 + 7 + 3.
    EXPECT_EQ(frameOf(0, 1).origin.y, 14);
}

TEST_F(WaterfallLayoutTests, BadAnswersNeverDivideByZero) {
    grid->counts = {3};
    grid->arrangement = [](int) {
        return WaterfallLayout::Layout::waterfall(0, WaterfallLayout::DistributionMethod::equal);
    };
    grid->size = [](IndexPath p) { return p.item == 0 ? Size{0, 100} : Size{100, -5}; };
    prepare();
    // Zero columns is laid out as a single full-width column, and a zero width gives height 0
    // instead of dividing by zero.
    EXPECT_EQ(frameOf(0), Rect(0, 0, 375, 0));
    EXPECT_EQ(frameOf(1).origin.y, 10) << "the column still advances by the vertical gap";
    // A negative height is clamped to 0.
    EXPECT_EQ(frameOf(2).size.height, 0);
}

TEST_F(WaterfallLayoutTests, AutomaticSizesUseRecordedThenEstimatedThenDefaultHeights) {
    grid->counts = {1};
    grid->arrangement = [](int) { return WaterfallLayout::Layout::flow(1); };
    grid->size = [](IndexPath) { return WaterfallLayout::automaticSize; };
    prepare();
    // With nothing recorded and no estimate, automaticSize falls back to a height of 300.
    EXPECT_EQ(frameOf(0).size.height, 300);
    grid->estimated = Size{1, 42.5};
    prepare();
    EXPECT_EQ(frameOf(0).size.height, 42.5);

    auto original = layout->layoutAttributesForItem(IndexPath(0, 0));
    auto preferred = CollectionViewLayoutAttributes::forCell(IndexPath(0, 0));
    preferred->frame = Rect(0, 0, 375, 77);
    // The preferred height of 77 differs from the current one, so the layout asks to be
    // invalidated; invalidationContext then records 77.
    ASSERT_TRUE(layout->shouldInvalidateLayout(*preferred, *original));
    layout->invalidationContext(*preferred, *original);
    // Once 77 is recorded, offering the same preferred size again asks for nothing.
    EXPECT_FALSE(layout->shouldInvalidateLayout(*preferred, *original))
        << "the same size again changes nothing";
    prepare();
    EXPECT_EQ(frameOf(0).size.height, 77);

    // Waterfall sections never take preferred sizes.
    grid->arrangement = [](int) {
        return WaterfallLayout::Layout::waterfall(1, WaterfallLayout::DistributionMethod::equal);
    };
    preferred->frame.size.height = 500;
    EXPECT_FALSE(layout->shouldInvalidateLayout(*preferred, *original));
    // An explicit answer overwrites the record.
    grid->arrangement = [](int) { return WaterfallLayout::Layout::flow(1); };
    grid->size = [](IndexPath) { return Size{375, 10}; };
    prepare();
    // cachedItemSizes keeps each item's recorded size; the explicit 375 by 10 answer replaces the
    // 77 recorded earlier.
    EXPECT_EQ(layout->cachedItemSizes().at(IndexPath(0, 0)), (Size{375, 10}));
}

TEST_F(WaterfallLayoutTests, OnlyRealChangesInvalidate) {
    grid->counts = {1};
    view->reloadData();
    view->layoutIfNeeded();
    // The view's own layout pass leaves no prepare pending.
    ASSERT_FALSE(layout->needsPrepare());
    // These setters receive values the layout already holds, and the delegate is the same object,
    // so none of them may mark it for a new prepare; only the change to 12 does.
    layout->setMinimumLineSpacing(10);
    layout->setSectionInset(EdgeInsets{});
    layout->delegate = grid;
    EXPECT_FALSE(layout->needsPrepare());
    layout->setMinimumLineSpacing(12);
    EXPECT_TRUE(layout->needsPrepare());
    // A bounds change invalidates only when the width changes, not when scrolling moves the
    // origin.
    EXPECT_FALSE(layout->shouldInvalidateLayout(Rect(0, 900, 375, 10))) << "scrolling keeps the layout";
    EXPECT_TRUE(layout->shouldInvalidateLayout(Rect(0, 0, 500, 600))) << "a new width rebuilds it";
}

TEST_F(WaterfallLayoutTests, RectangleQueryKeepsBuildOrder) {
    grid->counts = {2};
    grid->headerHeight = 20;
    grid->footerHeight = 20;
    prepare();
    // Two items plus one header and one footer; they come back in build order, header first and
    // footer last.
    auto all = layout->layoutAttributesForElements(Rect(0, 0, 375, 10000));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.front()->representedElementKind, std::string(collectionElementKindSectionHeader));
    EXPECT_EQ(all.back()->representedElementKind, std::string(collectionElementKindSectionFooter));
    EXPECT_TRUE(layout->layoutAttributesForElements(Rect(0, 5000, 375, 10)).empty());
    // Item 2 and section 1 don't exist, so the lookups return null.
    EXPECT_FALSE(layout->layoutAttributesForItem(IndexPath(2, 0)));
    EXPECT_FALSE(layout->layoutAttributesForItem(IndexPath(0, 1)));
}

} // namespace

namespace {

// A cell that wants to be 55 points high.
class SelfSizingCell : public CollectionViewCell {
public:
    std::shared_ptr<CollectionViewLayoutAttributes>
    preferredLayoutAttributesFitting(const CollectionViewLayoutAttributes& attributes) override {
        // Copies the given attributes and changes only the height, so the width and position stay
        // the layout's.
        auto preferred = std::make_shared<CollectionViewLayoutAttributes>(attributes);
        preferred->frame.size.height = 55;
        return preferred;
    }
};

class SelfSizingGrid : public Grid {
public:
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath indexPath) override {
        // Dequeues the registered SelfSizingCell so the view can ask it for preferred attributes.
        return view.dequeueReusableCell("cell", indexPath);
    }
};

TEST(WaterfallSelfSizingTests, FlowSectionsTakeTheCellsPreferredHeightWaterfallSectionsDoNot) {
    for (const bool flow : {true, false}) {
        auto layout = WaterfallLayout::make();
        auto grid = std::make_shared<SelfSizingGrid>();
        grid->counts = {2};
        grid->size = [](IndexPath) { return WaterfallLayout::automaticSize; };
        grid->arrangement = [flow](int) {
            return flow ? WaterfallLayout::Layout::flow(1)
                        : WaterfallLayout::Layout::waterfall(1, WaterfallLayout::DistributionMethod::equal);
        };
        layout->delegate = grid;
        auto view = std::make_shared<CollectionView>(Rect(0, 0, 375, 800), layout);
        view->registerCell([] { return std::make_shared<SelfSizingCell>(); }, "cell");
        view->setDataSource(grid);
        view->reloadData();
        // Two layout passes: a height the cell prefers during the first pass can only show in the
        // second.
        view->layoutIfNeeded();
        view->layoutIfNeeded();
        // Flow sections end with the cell's 55, while waterfall sections keep the 300 default,
        // both in the attributes and on the displayed cell.
        EXPECT_EQ(layout->layoutAttributesForItem(IndexPath(0, 0))->frame.size.height, flow ? 55 : 300)
            << flow;
        EXPECT_EQ(view->cellForItem(IndexPath(0, 0))->frame().size.height, flow ? 55 : 300) << flow;
    }
}

} // namespace
