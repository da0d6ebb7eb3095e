/*
 * Test fixture and data source for collection view tests. ValuesSource keeps sections of integers,
 * answers item counts and cells from them, applies moves to its own model, records moves and
 * selection changes in `log`, and gives the flow layout an optional item size and line spacing.
 * CollectionTest builds a 200 by 300 collection view with a flow layout, registers ValueCell under
 * "cell", and adds the view to the window. Tests set fields on `source_` and `layout_` first, then
 * call show, which installs the source and lays the view out.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "platform/ui/collection/CollectionView.h"
#include "platform/ui/collection/CollectionViewFlowLayout.h"

namespace quorbel::ui::testing {

// A value of -1 marks a cell that holds no item's value yet, and `reuses` counts how often it came
// back from the reuse pool.
class ValueCell : public CollectionViewCell {
public:
    int value = -1;
    int reuses = 0;
    // Clears the value after the base reset so a recycled cell never shows its previous item's
    // value until cellForItem fills it.
    void prepareForReuse() override {
        CollectionViewCell::prepareForReuse();
        ++reuses;
        value = -1;
    }
};

// Sections of integer values; each cell shows its value. Sizes and spacings come from the flow delegate
// when set.
class ValuesSource : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    // Starts with one empty section, so the view has one section and no items before show.
    std::vector<std::vector<int>> sections{{}};
    int cellsMade = 0;
    std::vector<std::string> log;
    std::optional<Size> itemSize;
    std::optional<double> lineSpacing;

    int numberOfSections(CollectionView&) override { return static_cast<int>(sections.size()); }
    // No bounds check is made, so `s` must be below `sections.size()`.
    int numberOfItems(CollectionView&, int s) override { return static_cast<int>(sections[static_cast<std::size_t>(s)].size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath p) override {
        // The cast relies on "cell" being registered with a ValueCell factory, which SetUp does.
        auto cell = std::static_pointer_cast<ValueCell>(cv.dequeueReusableCell("cell", p));
        cell->value = sections[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.item)];
        return cell;
    }
    // Removes and then reinserts, so `to.item` is an index into the list after removal. For
    // example, {0,1,2,3,4,5} with a move from 0 to 4 becomes {1,2,3,4,0,5}. Only `from.section` is
    // changed.
    void moveItem(CollectionView&, IndexPath from, IndexPath to) override {
        log.push_back("move " + std::to_string(from.item) + "->" + std::to_string(to.item));
        auto& items = sections[static_cast<std::size_t>(from.section)];
        int v = items[static_cast<std::size_t>(from.item)];
        items.erase(items.begin() + from.item);
        items.insert(items.begin() + to.item, v);
    }
    void didSelectItem(CollectionView&, IndexPath p) override { log.push_back("select " + std::to_string(p.item)); }
    void didDeselectItem(CollectionView&, IndexPath p) override { log.push_back("deselect " + std::to_string(p.item)); }
    // Returning nullopt leaves the layout's own item size in use, and the same holds for the
    // spacing below.
    std::optional<Size> sizeForItem(CollectionView&, CollectionViewLayout&, IndexPath) override { return itemSize; }
    std::optional<double> minimumLineSpacingForSection(CollectionView&, CollectionViewLayout&, int) override { return lineSpacing; }
};

class CollectionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        layout_ = std::make_shared<CollectionViewFlowLayout>();
        collection_ = std::make_shared<CollectionView>(Rect{0, 0, 200, 300}, layout_);
        // The factory reads `source_` each time it runs, so a test that replaces `source_` before
        // show has its cells counted on the new source.
        collection_->registerCell(
            [this] {
                ++source_->cellsMade;
                return std::make_shared<ValueCell>();
            },
            "cell");
        window_->addSubview(collection_);
    }
    void show(std::vector<std::vector<int>> sections) {
        source_->sections = std::move(sections);
        collection_->setDataSource(source_);
        collection_->setDelegate(source_);
        // Laying out here means visible cells exist as soon as show returns.
        collection_->layoutIfNeeded();
    }
    static std::vector<int> range(int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        return v;
    }
    // Returns -1 when the item has no cell on screen, the same value as an unfilled ValueCell.
    int valueAt(int item, int section = 0) {
        auto cell = std::static_pointer_cast<ValueCell>(collection_->cellForItem({item, section}));
        return cell ? cell->value : -1;
    }
    // Handles section 0 only, and returns the centre in window coordinates, which the touch
    // helpers expect.
    Point centreOf(int item) {
        Point c = collection_->layoutAttributesForItem({item, 0})->center();
        return collection_->convert(c, static_cast<const View*>(nullptr));
    }
    // A short tap: the touch is held for 0.05 s, released, and then half a second passes before
    // the next step.
    void tapAt(Point p) {
        touch(1, TouchPhase::began, p);
        advance(0.05);
        touch(1, TouchPhase::ended, p);
        advance(0.5);
    }

    std::shared_ptr<ValuesSource> source_ = std::make_shared<ValuesSource>();
    std::shared_ptr<CollectionViewFlowLayout> layout_;
    std::shared_ptr<CollectionView> collection_;
};

} // namespace quorbel::ui::testing
