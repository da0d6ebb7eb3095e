/*
 * Lays out a collection view's sections as columns, stacking headers, items and footers from top
 * to bottom with a running height for each column. prepare rebuilds all attributes on every pass
 * from the delegate's per-section answers. offset_ carries the vertical position from one section
 * to the next. columnHeights_ holds each section's column bottoms: layoutHeader starts them,
 * layoutItem advances them and layoutFooter levels them. The query methods only read what prepare
 * stored, while cachedItemSizes_ survives passes and carries sizes learnt from self-sizing cells
 * into the next one.
 */
#include "ImageSources/WaterfallLayout.h"

#include "platform/ui/collection/CollectionView.h"

#include <algorithm>
#include <cmath>

using namespace quorbel::ui;

void WaterfallLayout::clearLayoutState() {
    // cachedItemSizes_ is not cleared here, so sizes learnt from self-sizing cells outlive a
    // rebuild.
    headersAttribute_.clear();
    footersAttribute_.clear();
    columnHeights_.clear();
    allItemAttributes_.clear();
    sectionItemAttributes_.clear();
}

WaterfallLayout::SectionMetrics WaterfallLayout::metrics(int section) const {
    auto d = liveDelegate();
    auto& view = *collectionView();
    // The delegate's per-section queries take a non-const layout, hence the cast inside this const
    // method.
    auto& self = const_cast<WaterfallLayout&>(*this);
    SectionMetrics m{sectionInset_, minimumInteritemSpacing_, minimumLineSpacing_, 1, Layout{}};
    if (d) {
        m.layout = d->collectionViewLayoutForSection(section);
        m.inset = d->sectionInsetForSection(view, self, section).value_or(sectionInset_);
        m.interitemSpacing =
            d->interitemSpacingForSection(view, self, section).value_or(minimumInteritemSpacing_);
        m.lineSpacing = d->lineSpacingForSection(view, self, section).value_or(minimumLineSpacing_);
    }
    // There is always at least one column, so the column-width division and item % columns never
    // divide by zero.
    m.columns = std::max(1, m.layout.column);
    return m;
}

void WaterfallLayout::prepare() {
    CollectionViewLayout::prepare();
    clearLayoutState();
    auto d = liveDelegate();
    auto* view = collectionView();
    // Without a view or a delegate the layout stays empty after the clear above.
    if (!view || !d)
        return;
    const int sections = view->numberOfSections();
    if (sections == 0)
        return;
    // Every section's column list is created before any section is laid out, because layoutHeader
    // assigns into columnHeights_ by section index.
    for (int s = 0; s < sections; ++s)
        columnHeights_.emplace_back(static_cast<std::size_t>(metrics(s).columns), 0.0);
    offset_ = 0;
    for (int s = 0; s < sections; ++s) {
        layoutHeader(s);
        layoutItems(s);
        layoutFooter(s);
    }
}

void WaterfallLayout::layoutHeader(int section) {
    auto d = liveDelegate();
    auto& view = *collectionView();
    const double width = view.bounds().size.width;
    const double height =
        d ? d->headerHeightForSection(view, *this, section).value_or(headerHeight_) : headerHeight_;
    const EdgeInsets inset =
        d ? d->headerInsetForSection(view, *this, section).value_or(headerInset_) : headerInset_;
    // The header's top inset always adds to the offset; its bottom inset adds only when a header
    // is drawn.
    offset_ += inset.top;
    if (height > 0) {
        auto attributes = CollectionViewLayoutAttributes::forSupplementaryView(
            collectionElementKindSectionHeader, IndexPath(0, section));
        attributes->frame = Rect(inset.left, offset_, width - (inset.left + inset.right), height);
        headersAttribute_[section] = attributes;
        allItemAttributes_.push_back(attributes);
        offset_ = attributes->frame.maxY() + inset.bottom;
    }
    const auto m = metrics(section);
    offset_ += m.inset.top;
    // Every column of the section starts just below the header and the section's top inset.
    columnHeights_[static_cast<std::size_t>(section)].assign(static_cast<std::size_t>(m.columns), offset_);
}

int WaterfallLayout::columnIndex(int item, int section) const {
    const auto m = metrics(section);
    // Balanced waterfall puts the item in the shortest column, and ties go to the lower index
    // because the comparison is strict. Heights {300, 250} give column 1. Other layouts fill the
    // columns round-robin.
    if (m.layout.kind == Layout::Kind::waterfall &&
        m.layout.distributionMethod == DistributionMethod::balanced) {
        const auto& heights = columnHeights_[static_cast<std::size_t>(section)];
        int index = 0;
        double smallest = DBL_MAX;
        for (std::size_t c = 0; c < heights.size(); ++c) {
            if (heights[c] < smallest) {
                smallest = heights[c];
                index = static_cast<int>(c);
            }
        }
        return index;
    }
    return item % m.columns;
}

void WaterfallLayout::layoutItems(int section) {
    const auto m = metrics(section);
    const double width = collectionView()->bounds().size.width;
    // Example: width 375, no insets, spacing 10 and 2 columns give floor(365/2) = 182. Flooring
    // keeps the columns within the width.
    const double columnWidth = std::floor(
        (width - (m.inset.left + m.inset.right) - m.interitemSpacing * (m.columns - 1)) / m.columns);
    const int items = collectionView()->numberOfItems(section);
    std::vector<Attributes> list;
    list.reserve(static_cast<std::size_t>(std::max(0, items)));
    for (int i = 0; i < items; ++i)
        list.push_back(layoutItem(i, section, m, columnWidth));
    allItemAttributes_.insert(allItemAttributes_.end(), list.begin(), list.end());
    sectionItemAttributes_.push_back(std::move(list));
}

double WaterfallLayout::itemHeight(IndexPath indexPath, Size answer, double columnWidth) {
    // For an automatic size the height is taken as it is, not rescaled. It comes from a size
    // cached by an earlier self-sizing pass, else the delegate's estimate, else
    // estimatedItemSize_.
    if (answer == automaticSize) {
        if (auto found = cachedItemSizes_.find(indexPath); found != cachedItemSizes_.end())
            return found->second.height;
        auto d = liveDelegate();
        auto estimated = d ? d->estimatedSizeForItem(*collectionView(), *this, indexPath) : std::nullopt;
        return estimated.value_or(estimatedItemSize_).height;
    }
    // A concrete answer is cached and then scaled to the column width, keeping its aspect ratio:
    // 375x281.25 in a 182 column gives floor(136.5) = 136. A width or height that is not positive
    // gives 0.
    cachedItemSizes_[indexPath] = answer;
    if (answer.width > 0 && answer.height > 0)
        return std::floor(answer.height * columnWidth / answer.width);
    return 0;
}

WaterfallLayout::Attributes WaterfallLayout::layoutItem(int item, int section, const SectionMetrics& m,
                                                        double columnWidth) {
    const IndexPath indexPath(item, section);
    const int column = columnIndex(item, section);
    const Size answer = liveDelegate()->sizeForItem(*collectionView(), *this, indexPath);
    const double height = itemHeight(indexPath, answer, columnWidth);
    auto& heights = columnHeights_[static_cast<std::size_t>(section)];
    auto attributes = CollectionViewLayoutAttributes::forCell(indexPath);
    // x follows from the column index; y is that column's current bottom.
    attributes->frame = Rect(column * (m.interitemSpacing + columnWidth) + m.inset.left,
                             heights[static_cast<std::size_t>(column)], columnWidth, height);
    // The column's bottom moves past the item plus the line spacing; the next item in that column
    // starts there.
    heights[static_cast<std::size_t>(column)] = attributes->frame.maxY() + m.lineSpacing;
    // In flow layout, after the last item of a row every column is raised to the tallest, so the
    // next row starts level.
    if (m.layout.kind == Layout::Kind::flow && item % m.columns == m.columns - 1) {
        const double tallest = *std::max_element(heights.begin(), heights.end());
        std::fill(heights.begin(), heights.end(), tallest);
    }
    return attributes;
}

void WaterfallLayout::layoutFooter(int section) {
    auto d = liveDelegate();
    auto& view = *collectionView();
    const auto m = metrics(section);
    auto& heights = columnHeights_[static_cast<std::size_t>(section)];
    // The trailing line spacing added after the tallest column's last item is removed, then the
    // section's bottom inset is added.
    offset_ = m.inset.bottom + (*std::max_element(heights.begin(), heights.end()) - m.lineSpacing);
    const double height =
        d ? d->footerHeightForSection(view, *this, section).value_or(footerHeight_) : footerHeight_;
    const EdgeInsets inset =
        d ? d->footerInsetForSection(view, *this, section).value_or(footerInset_) : footerInset_;
    offset_ += inset.top;
    if (height > 0) {
        auto attributes = CollectionViewLayoutAttributes::forSupplementaryView(
            collectionElementKindSectionFooter, IndexPath(0, section));
        attributes->frame =
            Rect(inset.left, offset_, view.bounds().size.width - (inset.left + inset.right), height);
        footersAttribute_[section] = attributes;
        allItemAttributes_.push_back(attributes);
        offset_ = attributes->frame.maxY() + inset.bottom;
    }
    // Every column is levelled at the section's end, so the next section and
    // collectionViewContentSize can read any column.
    heights.assign(heights.size(), offset_);
}

Size WaterfallLayout::collectionViewContentSize() const {
    auto* view = collectionView();
    if (!view || view->numberOfSections() == 0)
        return {0, 0};
    const double height =
        columnHeights_.empty() || columnHeights_.back().empty() ? 0 : columnHeights_.back().front();
    return {view->bounds().size.width, height};
}

std::vector<WaterfallLayout::Attributes>
WaterfallLayout::layoutAttributesForElements(const Rect& rect) const {
    std::vector<Attributes> result;
    // This is a linear scan over every stored header, cell and footer.
    for (const auto& attributes : allItemAttributes_)
        if (attributes->frame.intersects(rect))
            result.push_back(attributes);
    return result;
}

WaterfallLayout::Attributes WaterfallLayout::layoutAttributesForItem(IndexPath indexPath) const {
    // A section or item out of range gives nullptr instead of reading past the stored lists.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sectionItemAttributes_.size()))
        return nullptr;
    const auto& items = sectionItemAttributes_[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<std::size_t>(indexPath.item)];
}

bool WaterfallLayout::shouldInvalidateLayout(const Rect& newBounds) const {
    const double current = collectionView() ? collectionView()->bounds().size.width : 0;
    // Only a width change invalidates the layout. Scrolling and height changes keep the current
    // attributes.
    return newBounds.size.width != current;
}

bool WaterfallLayout::shouldInvalidateLayout(const CollectionViewLayoutAttributes& preferred,
                                             const CollectionViewLayoutAttributes& original) const {
    // Waterfall sections ignore a cell's preferred size. Other kinds invalidate only when no size
    // is cached for the item or the preferred size differs from it.
    if (auto d = liveDelegate();
        d && d->collectionViewLayoutForSection(original.indexPath.section).kind == Layout::Kind::waterfall)
        return false;
    auto found = cachedItemSizes_.find(original.indexPath);
    return found == cachedItemSizes_.end() || found->second != preferred.size();
}

std::shared_ptr<CollectionViewLayoutInvalidationContext>
WaterfallLayout::invalidationContext(const CollectionViewLayoutAttributes& preferred,
                                     const CollectionViewLayoutAttributes& original) {
    auto context = CollectionViewLayout::invalidationContext(preferred, original);
    // The preferred size is stored for the next prepare. itemHeight uses it only when the delegate
    // answers automaticSize for that item.
    if (collectionView())
        cachedItemSizes_[original.indexPath] = preferred.size();
    return context;
}
