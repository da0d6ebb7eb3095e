#pragma once

#include <map>
#include <vector>

#include "platform/ui/collection/CollectionViewLayout.h"

namespace quorbel::ui {

// Raw values as the phone toolkit's.
enum class CollectionViewScrollDirection : int { vertical = 0, horizontal = 1 };

// Items in lines: rows that wrap down (vertical) or columns that wrap right (horizontal), each section
// with its header, insets and footer. The flow delegate's answers win over the layout's properties. Lines
// are justified: one that wrapped spreads its items over the full length, and the last line of a section
// takes the gap it would have if it were filled with items like its last one, so that items of one size
// stand in the same columns on every line. An item fits a line when it overflows by less than a
// thousandth of a point, so rounding never wraps a full row.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    Size itemSize{50, 50};
    Size estimatedItemSize{};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    Size footerReferenceSize;
    CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::vertical;

    void prepare() override;
    Size collectionViewContentSize() const override { return contentSize_; }
    std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>
    layoutAttributesForElements(const Rect& rect) const override;
    std::shared_ptr<CollectionViewLayoutAttributes>
    layoutAttributesForItem(IndexPath indexPath) const override;
    std::shared_ptr<CollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryView(const std::string& kind, IndexPath indexPath) const override;
    bool shouldInvalidateLayout(const Rect& newBounds) const override;

private:
    std::vector<std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>> items_;
    std::map<int, std::shared_ptr<CollectionViewLayoutAttributes>> headers_;
    std::map<int, std::shared_ptr<CollectionViewLayoutAttributes>> footers_;
    std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> all_;
    Size contentSize_;
};

} // namespace quorbel::ui
