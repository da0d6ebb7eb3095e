/*
 * Default behaviour of the layout base class, plus the factories for element attributes. The base
 * places nothing: its queries answer empty or null until a subclass overrides them. Invalidation
 * only marks the layout for a new prepare and asks the attached view for a layout pass. It does
 * not read the context passed in.
 */
#include "platform/ui/collection/CollectionViewLayout.h"

#include "platform/ui/collection/CollectionView.h"

namespace quorbel::ui {

// The category stays at its default, cell, and the frame is left for the layout to set.
std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::forCell(IndexPath indexPath) {
    auto a = std::make_shared<CollectionViewLayoutAttributes>();
    a->indexPath = indexPath;
    return a;
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewLayoutAttributes::forSupplementaryView(std::string kind, IndexPath indexPath) {
    auto a = std::make_shared<CollectionViewLayoutAttributes>();
    a->representedElementCategory = CollectionElementCategory::supplementaryView;
    a->representedElementKind = std::move(kind);
    a->indexPath = indexPath;
    return a;
}

std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>
CollectionViewLayout::layoutAttributesForElements(const Rect&) const {
    return {};
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForItem(IndexPath) const {
    return nullptr;
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForSupplementaryView(const std::string&, IndexPath) const {
    return nullptr;
}

bool CollectionViewLayout::shouldInvalidateLayout(const Rect& newBounds) const {
    // Only a size change counts. A bounds change that moves just the origin, as scrolling does,
    // keeps the layout. With no attached view this is always false.
    return collectionView_ && collectionView_->bounds().size != newBounds.size;
}

bool CollectionViewLayout::shouldInvalidateLayout(const CollectionViewLayoutAttributes&,
                                                  const CollectionViewLayoutAttributes&) const {
    return false;
}

std::shared_ptr<CollectionViewLayoutInvalidationContext>
CollectionViewLayout::invalidationContext(const CollectionViewLayoutAttributes&,
                                          const CollectionViewLayoutAttributes&) {
    // A default-constructed context has both flags true, so a preferred-size invalidation clears
    // them: it covers neither everything nor the data source counts.
    auto context = std::make_shared<CollectionViewLayoutInvalidationContext>();
    context->invalidateEverything = false;
    context->invalidateDataSourceCounts = false;
    return context;
}

void CollectionViewLayout::invalidateLayout() {
    // A fresh context covers everything and the counts, since both flags default to true.
    invalidateLayout(std::make_shared<CollectionViewLayoutInvalidationContext>());
}

void CollectionViewLayout::invalidateLayout(const std::shared_ptr<CollectionViewLayoutInvalidationContext>&) {
    // Every invalidation, whatever its context, makes prepare run again before the next query
    // pass.
    needsPrepare_ = true;
    if (collectionView_)
        collectionView_->setNeedsLayout();
}

} // namespace quorbel::ui
