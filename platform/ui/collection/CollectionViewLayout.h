#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/collection/IndexPath.h"

namespace quorbel::ui {

class CollectionView;

// Raw values as the phone toolkit's.
enum class CollectionElementCategory : int { cell = 0, supplementaryView = 1, decorationView = 2 };

inline constexpr const char* collectionElementKindSectionHeader = "CollectionElementKindSectionHeader";
inline constexpr const char* collectionElementKindSectionFooter = "CollectionElementKindSectionFooter";

// Where and how one element of a collection is shown.
class CollectionViewLayoutAttributes {
public:
    static std::shared_ptr<CollectionViewLayoutAttributes> forCell(IndexPath indexPath);
    static std::shared_ptr<CollectionViewLayoutAttributes> forSupplementaryView(std::string kind,
                                                                                IndexPath indexPath);
    virtual ~CollectionViewLayoutAttributes() = default;

    CollectionElementCategory representedElementCategory = CollectionElementCategory::cell;
    std::optional<std::string> representedElementKind;
    IndexPath indexPath;
    Rect frame;
    double alpha = 1;
    int zIndex = 0;
    bool isHidden = false;

    Size size() const { return frame.size; }
    void setSize(Size size) { frame.size = size; }
    Point center() const { return frame.center(); }
    void setCenter(Point center) {
        frame.origin = {center.x - frame.size.width / 2, center.y - frame.size.height / 2};
    }
};

// What an invalidation covers.
class CollectionViewLayoutInvalidationContext {
public:
    virtual ~CollectionViewLayoutInvalidationContext() = default;
    bool invalidateEverything = true;
    bool invalidateDataSourceCounts = true;
};

// Places a collection's elements. Subclasses compute in prepare() and answer the queries from what they
// computed; the collection view calls prepare again after every invalidation (explicit, data changes, and
// bounds changes the layout asks for), never merely because it scrolled.
class CollectionViewLayout : public std::enable_shared_from_this<CollectionViewLayout> {
public:
    virtual ~CollectionViewLayout() = default;

    // The collection view showing this layout (the view holds the layout; this link is weak).
    CollectionView* collectionView() const { return collectionView_; }

    virtual void prepare() {}
    virtual Size collectionViewContentSize() const { return {}; }
    virtual std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>
    layoutAttributesForElements(const Rect& rect) const;
    virtual std::shared_ptr<CollectionViewLayoutAttributes>
    layoutAttributesForItem(IndexPath indexPath) const;
    virtual std::shared_ptr<CollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryView(const std::string& kind, IndexPath indexPath) const;
    virtual bool shouldInvalidateLayout(const Rect& newBounds) const;
    virtual bool shouldInvalidateLayout(const CollectionViewLayoutAttributes& preferred,
                                        const CollectionViewLayoutAttributes& original) const;
    virtual std::shared_ptr<CollectionViewLayoutInvalidationContext>
    invalidationContext(const CollectionViewLayoutAttributes& preferred,
                        const CollectionViewLayoutAttributes& original);
    virtual void invalidateLayout();
    virtual void invalidateLayout(const std::shared_ptr<CollectionViewLayoutInvalidationContext>& context);

    bool needsPrepare() const { return needsPrepare_; }

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
    bool needsPrepare_ = true;
};

} // namespace quorbel::ui
