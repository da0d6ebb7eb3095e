#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/collection/CollectionViewCell.h"
#include "platform/ui/collection/CollectionViewDragDrop.h"
#include "platform/ui/collection/CollectionViewLayout.h"
#include "platform/ui/collection/IndexPath.h"
#include "platform/ui/scroll/ScrollView.h"

namespace quorbel::ui {

class CollectionView;
class TapGestureRecognizer;
class LongPressGestureRecognizer;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    // A cell from dequeueReusableCell, set up for the item.
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath indexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView>
    viewForSupplementaryElement(CollectionView&, const std::string& /*kind*/, IndexPath) {
        return nullptr;
    }
    virtual bool canMoveItem(CollectionView&, IndexPath) { return true; }
    // The user moved an item (interactive movement); update the model to match.
    virtual void moveItem(CollectionView&, IndexPath /*source*/, IndexPath /*destination*/) {}
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItem(CollectionView&, IndexPath) {}
    virtual bool shouldDeselectItem(CollectionView&, IndexPath) { return true; }
    virtual void didDeselectItem(CollectionView&, IndexPath) {}
    virtual void willDisplay(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void didEndDisplaying(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void willDisplaySupplementaryView(CollectionView&, CollectionReusableView&,
                                              const std::string& /*kind*/, IndexPath) {}
    virtual IndexPath targetIndexPathForMove(CollectionView&, IndexPath /*original*/, IndexPath proposed) {
        return proposed;
    }
};

// The flow layout's questions; nullopt keeps the layout's own value.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual std::optional<Size> sizeForItem(CollectionView&, CollectionViewLayout&, IndexPath) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSection(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView&, CollectionViewLayout&,
                                                                    int) {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForHeader(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<Size> referenceSizeForFooter(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
};

// Raw values as the phone toolkit's (a bit set).
struct CollectionViewScrollPosition {
    static constexpr unsigned none = 0;
    static constexpr unsigned top = 1u << 0;
    static constexpr unsigned centeredVertically = 1u << 1;
    static constexpr unsigned bottom = 1u << 2;
    static constexpr unsigned left = 1u << 3;
    static constexpr unsigned centeredHorizontally = 1u << 4;
    static constexpr unsigned right = 1u << 5;
};

// A scroll view of cells placed by a layout. Cells and supplementary views come from the data source, which
// dequeues them by reuse identifier; only what lies in the bounds is on screen. The view keeps the item
// counts it last read: every insert, delete and move must leave the data source with exactly those counts
// changed by the update, or the process stops with a fatal error, as the phone toolkit does.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;

    CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return collectionDelegate_.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) override;
    std::weak_ptr<CollectionViewDragDelegate> dragDelegate;
    std::weak_ptr<CollectionViewDropDelegate> dropDelegate;
    // A long press on an item starts a drag within this view when a drag delegate is set.
    bool dragInteractionEnabled = false;
    std::shared_ptr<View> backgroundView;

    // Reuse.
    void registerCell(CellFactory factory, const std::string& reuseIdentifier);
    void registerSupplementaryView(SupplementaryFactory factory, const std::string& kind,
                                   const std::string& reuseIdentifier);
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                            IndexPath indexPath);
    std::shared_ptr<CollectionReusableView>
    dequeueReusableSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                     IndexPath indexPath);

    // Counts as last read from the data source.
    int numberOfSections();
    int numberOfItems(int section);

    // Cells on screen.
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath) const;
    std::optional<IndexPath> indexPath(const CollectionViewCell& cell) const;
    std::optional<IndexPath> indexPath(const std::shared_ptr<CollectionViewCell>& cell) const {
        return cell ? indexPath(*cell) : std::nullopt;
    }
    std::optional<IndexPath> indexPathForItem(Point point);
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItem(IndexPath indexPath);

    // Data changes.
    void reloadData();
    void insertItems(const std::vector<IndexPath>& indexPaths);
    void deleteItems(const std::vector<IndexPath>& indexPaths);
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    // Moving an item onto itself, or from or to a place that does not exist, does nothing.
    void moveItem(IndexPath from, IndexPath to);
    void performBatchUpdates(const std::function<void()>& updates,
                             std::function<void(bool finished)> completion = nullptr);

    // Selection. Programmatic changes do not call the delegate; an index path the view does not hold is
    // ignored.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    void selectItem(std::optional<IndexPath> indexPath, bool animated, unsigned scrollPosition);
    void deselectItem(IndexPath indexPath, bool animated);
    void scrollToItem(IndexPath indexPath, unsigned scrollPosition, bool animated);

    // Interactive movement within one section. The target is kept within the section's items.
    bool beginInteractiveMovementForItem(IndexPath indexPath);
    void updateInteractiveMovementTargetPosition(Point point);
    void endInteractiveMovement();
    void cancelInteractiveMovement();
    bool hasActiveDrag() const { return dragging_.has_value(); }

    void layoutSubviews() override;
    // The collection view layout, not constraints, sizes the content.
    bool layoutEdgesDefineContentSize() const override { return false; }
    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;

protected:
    void contentOffsetDidChange() override { setNeedsLayout(); }

private:
    struct Update {
        std::vector<IndexPath> inserts, deletes, reloads;
        std::vector<std::pair<IndexPath, IndexPath>> moves;
    };
    struct Movement {
        IndexPath source;
        IndexPath target;
        Point position;
    };
    using SupplementaryKey = std::pair<std::string, IndexPath>;

    void layoutVisibleElements();
    void offerPreferredAttributes(CollectionViewCell& cell, const CollectionViewLayoutAttributes& original);
    void ensureCounts();
    void prepareLayoutIfNeeded();
    bool isValid(IndexPath indexPath);
    void recycle(const std::shared_ptr<CollectionViewCell>& cell, IndexPath indexPath);
    void recycleSupplementary(const SupplementaryKey& key);
    void applyUpdate(Update update, std::function<void(bool)> completion);
    void handleTap();
    void handleDragPress();
    IndexPath displayedIndex(IndexPath model) const;
    IndexPath modelIndex(IndexPath displayed) const;
    IndexPath targetForPoint(Point point);
    void finishMovement(bool commit);
    std::shared_ptr<CollectionViewCell> cellFromDataSource(IndexPath indexPath);

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> cellQueue_;
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<CollectionReusableView>>>
        supplementaryQueue_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> visibleSupplementary_;
    std::set<IndexPath> selected_;
    std::vector<int> counts_;
    bool countsValid_ = false;
    int batchDepth_ = 0;
    Update pending_;
    std::vector<std::function<void(bool)>> pendingCompletions_;
    std::optional<Movement> movement_;
    std::optional<std::vector<DragItem>> dragging_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<LongPressGestureRecognizer> dragPress_;
};

} // namespace quorbel::ui
