/*
 * Declares a collection-view layout that stacks sections vertically, and the delegate interface it
 * consults for each section's arrangement, each item's size and optional spacing and inset
 * overrides. Every configuration setter goes through assign, which invalidates the layout only
 * when the stored value actually changes. The overridden prepare, content-size and attribute
 * queries share the cached header, footer, item, column-height and item-size containers held here.
 * The protected steps (clearLayoutState, layoutHeader, columnIndex, layoutItems, layoutFooter) are
 * virtual, so a subclass can replace one step and keep the rest.
 */
#pragma once

#include "platform/ui/collection/CollectionViewLayout.h"

#include <cfloat>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorbel::ui {
class CollectionView;
}

class WaterfallLayoutDelegate;

// A vertical layout of sections stacked as bands (header, item columns, footer). Items of a section sit in
// aligned rows (flow) or free-running columns (waterfall) whose next item goes to the columns in turn
// (equal) or to the shortest column (balanced). Item heights follow each item's aspect at the column width.
class WaterfallLayout : public quorbel::ui::CollectionViewLayout {
public:
    // Starting values for the matching instance fields; the setters change one layout, while
    // changing these changes every newly made layout.
    struct Const {
        static constexpr double minimumLineSpacing = 10;
        static constexpr double minimumInteritemSpacing = 10;
        static constexpr quorbel::ui::Size estimatedItemSize{300, 300};
    };

    enum class DistributionMethod {
        equal,    // item i goes to column i modulo the column count
        balanced, // the shortest column takes the next item; ties go to the lowest index
    };

    // The arrangement of one section. A column count below 1 is taken as 1.
    struct Layout {
        enum class Kind { flow, waterfall } kind = Kind::flow;
        int column = 1;
        DistributionMethod distributionMethod = DistributionMethod::equal;

        // flow always pairs with the equal method, so only waterfall lets the caller choose how
        // items are distributed.
        static Layout flow(int column) { return {Kind::flow, column, DistributionMethod::equal}; }
        static Layout waterfall(int column, DistributionMethod method) {
            return {Kind::waterfall, column, method};
        }
    };

    // An item answered with this size is sized by its content (its recorded preferred size, else estimates).
    static constexpr quorbel::ui::Size automaticSize{DBL_MAX, DBL_MAX};

    // The constructor is protected, so code outside the class and its subclasses can only get an
    // instance through make, and always owned by a shared_ptr; plain new is used because
    // std::make_shared cannot reach a protected constructor.
    static std::shared_ptr<WaterfallLayout> make() {
        return std::shared_ptr<WaterfallLayout>(new WaterfallLayout());
    }

    double minimumLineSpacing() const { return minimumLineSpacing_; }
    // An equal value is ignored, so repeatedly setting the same spacing or inset costs no
    // relayout.
    void setMinimumLineSpacing(double value) { assign(minimumLineSpacing_, value); }
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double value) { assign(minimumInteritemSpacing_, value); }
    quorbel::ui::EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(quorbel::ui::EdgeInsets value) { assign(sectionInset_, value); }
    double headerHeight() const { return headerHeight_; }
    void setHeaderHeight(double value) { assign(headerHeight_, value); }
    quorbel::ui::EdgeInsets headerInset() const { return headerInset_; }
    void setHeaderInset(quorbel::ui::EdgeInsets value) { assign(headerInset_, value); }
    double footerHeight() const { return footerHeight_; }
    void setFooterHeight(double value) { assign(footerHeight_, value); }
    quorbel::ui::EdgeInsets footerInset() const { return footerInset_; }
    void setFooterInset(quorbel::ui::EdgeInsets value) { assign(footerInset_, value); }
    quorbel::ui::Size estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(quorbel::ui::Size value) { assign(estimatedItemSize_, value); }

    // Weak; assigning it never invalidates.
    std::weak_ptr<WaterfallLayoutDelegate> delegate;

    using Attributes = std::shared_ptr<quorbel::ui::CollectionViewLayoutAttributes>;
    // These return const references to the live containers, not copies, so what a caller holds
    // reflects whatever the layout stores there later.
    const std::map<int, Attributes>& headersAttribute() const { return headersAttribute_; }
    const std::map<int, Attributes>& footersAttribute() const { return footersAttribute_; }
    const std::vector<std::vector<double>>& columnHeights() const { return columnHeights_; }
    const std::vector<Attributes>& allItemAttributes() const { return allItemAttributes_; }
    const std::vector<std::vector<Attributes>>& sectionItemAttributes() const {
        return sectionItemAttributes_;
    }
    // An ordered map keyed by IndexPath, which therefore relies on IndexPath providing operator<.
    const std::map<quorbel::ui::IndexPath, quorbel::ui::Size>& cachedItemSizes() const {
        return cachedItemSizes_;
    }

    void prepare() override;
    quorbel::ui::Size collectionViewContentSize() const override;
    std::vector<Attributes> layoutAttributesForElements(const quorbel::ui::Rect& rect) const override;
    Attributes layoutAttributesForItem(quorbel::ui::IndexPath indexPath) const override;
    // One overload answers a bounds change, the other a self-sizing cell whose preferred
    // attributes differ from the original ones.
    bool shouldInvalidateLayout(const quorbel::ui::Rect& newBounds) const override;
    bool shouldInvalidateLayout(const quorbel::ui::CollectionViewLayoutAttributes& preferred,
                                const quorbel::ui::CollectionViewLayoutAttributes& original) const override;
    // Builds the invalidation context for the same preferred/original pair the second
    // shouldInvalidateLayout overload judges.
    std::shared_ptr<quorbel::ui::CollectionViewLayoutInvalidationContext>
    invalidationContext(const quorbel::ui::CollectionViewLayoutAttributes& preferred,
                        const quorbel::ui::CollectionViewLayoutAttributes& original) override;

protected:
    WaterfallLayout() = default;
    virtual void clearLayoutState();
    virtual void layoutHeader(int section);
    virtual int columnIndex(int item, int section) const;
    virtual void layoutItems(int section);
    virtual void layoutFooter(int section);

private:
    // One section's resolved metrics, filled by metrics(section) and passed by const reference to
    // layoutItem together with the column width.
    struct SectionMetrics {
        quorbel::ui::EdgeInsets inset;
        double interitemSpacing;
        double lineSpacing;
        int columns;
        Layout layout;
    };
    // Works for any T with == and copy assignment; the field is written before invalidateLayout
    // runs, so anything that call triggers already sees the new value.
    template <class T> void assign(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        invalidateLayout();
    }
    // Locks the weak pointer on each use, so a delegate released elsewhere yields null here
    // instead of a dangling pointer; callers must check the result.
    std::shared_ptr<WaterfallLayoutDelegate> liveDelegate() const { return delegate.lock(); }
    SectionMetrics metrics(int section) const;
    Attributes layoutItem(int item, int section, const SectionMetrics& metrics, double columnWidth);
    double itemHeight(quorbel::ui::IndexPath indexPath, quorbel::ui::Size answer, double columnWidth);

    double minimumLineSpacing_ = Const::minimumLineSpacing;
    double minimumInteritemSpacing_ = Const::minimumInteritemSpacing;
    quorbel::ui::EdgeInsets sectionInset_;
    double headerHeight_ = 0;
    quorbel::ui::EdgeInsets headerInset_;
    double footerHeight_ = 0;
    quorbel::ui::EdgeInsets footerInset_;
    quorbel::ui::Size estimatedItemSize_ = Const::estimatedItemSize;

    // Keyed by section index in ordered maps, so iteration visits sections in ascending order.
    std::map<int, Attributes> headersAttribute_;
    std::map<int, Attributes> footersAttribute_;
    std::vector<std::vector<double>> columnHeights_;
    std::vector<Attributes> allItemAttributes_;
    std::vector<std::vector<Attributes>> sectionItemAttributes_;
    std::map<quorbel::ui::IndexPath, quorbel::ui::Size> cachedItemSizes_;
    double offset_ = 0;
};

// Where the layout asks for sizes and spacings; every optional answer of none falls back to the layout's
// own property.
class WaterfallLayoutDelegate {
public:
    // Virtual so that destroying a delegate through a base pointer runs the derived destructor.
    virtual ~WaterfallLayoutDelegate() = default;
    // The two answers every delegate must give; each other query has a default returning none,
    // which the layout replaces with its own property.
    virtual WaterfallLayout::Layout collectionViewLayoutForSection(int section) = 0;
    virtual quorbel::ui::Size sizeForItem(quorbel::ui::CollectionView&, WaterfallLayout&,
                                          quorbel::ui::IndexPath) = 0;
    virtual std::optional<double> interitemSpacingForSection(quorbel::ui::CollectionView&, WaterfallLayout&,
                                                             int) {
        return std::nullopt;
    }
    virtual std::optional<double> lineSpacingForSection(quorbel::ui::CollectionView&, WaterfallLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<quorbel::ui::EdgeInsets> sectionInsetForSection(quorbel::ui::CollectionView&,
                                                                          WaterfallLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> headerHeightForSection(quorbel::ui::CollectionView&, WaterfallLayout&,
                                                         int) {
        return std::nullopt;
    }
    virtual std::optional<quorbel::ui::EdgeInsets> headerInsetForSection(quorbel::ui::CollectionView&,
                                                                         WaterfallLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> footerHeightForSection(quorbel::ui::CollectionView&, WaterfallLayout&,
                                                         int) {
        return std::nullopt;
    }
    virtual std::optional<quorbel::ui::EdgeInsets> footerInsetForSection(quorbel::ui::CollectionView&,
                                                                         WaterfallLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<quorbel::ui::Size> estimatedSizeForItem(quorbel::ui::CollectionView&,
                                                                  WaterfallLayout&, quorbel::ui::IndexPath) {
        return std::nullopt;
    }
};
