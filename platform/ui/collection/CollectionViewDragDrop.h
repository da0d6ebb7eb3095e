#pragma once

#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/collection/IndexPath.h"

namespace quorbel::ui {

class CollectionView;

// One dragged thing: what the item provider carries and an object only this app sees.
struct DragItem {
    std::any itemProviderObject;
    std::any localObject;
};

// Raw values as the phone toolkit's.
enum class DropOperation : int { cancel = 0, forbidden = 1, copy = 2, move = 3 };
enum class DropIntent : int {
    unspecified = 0,
    insertAtDestinationIndexPath = 1,
    insertIntoDestinationIndexPath = 2
};

struct DropProposal {
    DropOperation operation = DropOperation::cancel;
    DropIntent intent = DropIntent::unspecified;
};

// A drag as the drop side sees it. Drags started inside this app have a local drag session.
struct DropSession {
    bool hasLocalDragSession = false;
    std::vector<DragItem> items;
};

struct DropItem {
    DragItem dragItem;
    std::optional<IndexPath> sourceIndexPath;
};

// What a drop handler works with; `drop(item, at)` records where an item was put.
class DropCoordinator {
public:
    std::optional<IndexPath> destinationIndexPath;
    DropProposal proposal;
    std::vector<DropItem> items;
    void drop(const DragItem& item, IndexPath destination) { dropped.push_back({item, destination}); }
    std::vector<std::pair<DragItem, IndexPath>> dropped;
};

// How a lifted or dropped item is drawn while it moves.
struct DragPreviewParameters {
    std::optional<Color> backgroundColor;
};

class CollectionViewDragDelegate {
public:
    virtual ~CollectionViewDragDelegate() = default;
    virtual std::optional<DragPreviewParameters> dragPreviewParameters(CollectionView&, IndexPath) {
        return std::nullopt;
    }
    // The items a drag of `indexPath` carries; none refuses the drag.
    virtual std::vector<DragItem> itemsForBeginning(CollectionView&, IndexPath indexPath) = 0;
};

class CollectionViewDropDelegate {
public:
    virtual ~CollectionViewDropDelegate() = default;
    virtual std::optional<DragPreviewParameters> dropPreviewParameters(CollectionView&, IndexPath) {
        return std::nullopt;
    }
    virtual DropProposal dropSessionDidUpdate(CollectionView&, const DropSession&,
                                              std::optional<IndexPath> /*destination*/) {
        return {DropOperation::cancel, DropIntent::unspecified};
    }
    virtual void performDrop(CollectionView&, DropCoordinator& coordinator) = 0;
};

} // namespace quorbel::ui
