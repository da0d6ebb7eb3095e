/*
 * Builds a line-wrapping grid of headers, cells and footers. prepare() walks each section in order
 * and advances one "along" position through header, top inset, item lines, bottom inset and
 * footer. It caches every attribute both per section and in one flat list. Per-section sizes,
 * insets and spacings come from the delegate when it is a CollectionViewDelegateFlowLayout,
 * otherwise from the layout's own properties. The query methods only read these caches, so
 * prepare() must run first. Only a change of the view's size across the scroll axis asks for a new
 * layout.
 */
#include "platform/ui/collection/CollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/collection/CollectionView.h"

namespace quorbel::ui {

namespace {
// Lets floating-point sums that end a hair past the line end still count as fitting.
constexpr double kFitTolerance = 1e-3;
}

void CollectionViewFlowLayout::prepare() {
    // Everything is cleared first, so with no collection view the layout reports no elements and
    // an empty content size.
    items_.clear();
    headers_.clear();
    footers_.clear();
    all_.clear();
    contentSize_ = {};
    CollectionView* cv = collectionView();
    if (!cv)
        return;
    // For a delegate of any other type the cast yields null, and every per-section value falls
    // back to the layout's properties.
    auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv->delegate());
    bool vertical = scrollDirection == CollectionViewScrollDirection::vertical;
    Size viewSize = cv->bounds().size;
    // "Across" is the axis lines fill; "along" the axis the content grows on.
    double across = vertical ? viewSize.width : viewSize.height;
    // Maps (along, across) to x/y: when vertical, across is x and along is y.
    auto make = [&](double alongPos, double acrossPos, double alongLen, double acrossLen) {
        return vertical ? Rect{acrossPos, alongPos, acrossLen, alongLen}
                        : Rect{alongPos, acrossPos, alongLen, acrossLen};
    };
    double along = 0;
    // A section header or footer spans the width across at the current position; none when its size is
    // empty along the content axis.
    auto addSupplementary = [&](const char* kind, Size size, int section,
                                std::map<int, std::shared_ptr<CollectionViewLayoutAttributes>>& into) {
        // A zero or negative length adds no attributes and leaves the along position unchanged.
        double len = vertical ? size.height : size.width;
        if (len > 0) {
            auto a = CollectionViewLayoutAttributes::forSupplementaryView(kind, {0, section});
            a->frame = make(along, 0, len, across);
            into[section] = a;
            all_.push_back(a);
            along += len;
        }
    };
    int sections = cv->numberOfSections();
    // The max keeps a negative section count from reaching resize; the loop then does not run.
    items_.resize(static_cast<std::size_t>(std::max(0, sections)));
    for (int s = 0; s < sections; ++s) {
        EdgeInsets inset = flow ? flow->insetForSection(*cv, *this, s).value_or(sectionInset) : sectionInset;
        double lineGap = flow ? flow->minimumLineSpacingForSection(*cv, *this, s).value_or(minimumLineSpacing)
                              : minimumLineSpacing;
        double itemGap =
            flow ? flow->minimumInteritemSpacingForSection(*cv, *this, s).value_or(minimumInteritemSpacing)
                 : minimumInteritemSpacing;
        Size header = flow ? flow->referenceSizeForHeader(*cv, *this, s).value_or(headerReferenceSize)
                           : headerReferenceSize;
        Size footer = flow ? flow->referenceSizeForFooter(*cv, *this, s).value_or(footerReferenceSize)
                           : footerReferenceSize;
        addSupplementary(collectionElementKindSectionHeader, header, s, headers_);
        double insetBefore = vertical ? inset.top : inset.left;
        double insetAfter = vertical ? inset.bottom : inset.right;
        double lineStart = vertical ? inset.left : inset.top;
        // Example: vertical, width 320, left and right insets of 10 each: lines run from 10 to
        // 310.
        double lineEnd = across - (vertical ? inset.right : inset.bottom);
        along += insetBefore;

        int count = cv->numberOfItems(s);
        auto& section = items_[static_cast<std::size_t>(s)];
        std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> line;
        std::vector<Size> lineSizes;
        bool anyLine = false;
        auto flushLine = [&](bool wrapped) {
            if (line.empty())
                return;
            double thickness = 0, sum = 0;
            for (Size sz : lineSizes) {
                thickness = std::max(thickness, vertical ? sz.height : sz.width);
                sum += vertical ? sz.width : sz.height;
            }
            // A last line that did not fill up is spaced as if it had, with more items like its last one,
            // so that its items stand where those of a full line do: in the columns of a grid.
            double slots = static_cast<double>(line.size());
            double lastLen = vertical ? lineSizes.back().width : lineSizes.back().height;
            // Example: line span 300, itemGap 10, items 50 wide, giving 5 per full line. A last
            // line of 2 has sum 100 and room 300-100-10 = 190, so more = floor(190.001/60) = 3.
            // That makes slots 5, sum 250 and gap (300-250)/4 = 12.5, the same positions 0 and
            // 62.5 as a full line. The check on itemGap + lastLen keeps the division from being by
            // zero.
            if (!wrapped && itemGap + lastLen > 0) {
                double room = lineEnd - lineStart - sum - itemGap * (slots - 1);
                double more = std::max(0.0, std::floor((room + kFitTolerance) / (itemGap + lastLen)));
                slots += more;
                sum += more * lastLen;
            }
            double gap = itemGap;
            // Spare room is spread between items so the line reaches lineEnd; the max keeps the
            // gap at least itemGap when items overflow. With one slot the item just sits at
            // lineStart.
            if (slots > 1)
                gap = std::max(itemGap, (lineEnd - lineStart - sum) / (slots - 1));
            // anyLine is per section, so line spacing goes only between lines, not before a
            // section's first line.
            if (anyLine)
                along += lineGap;
            double pos = lineStart;
            for (std::size_t i = 0; i < line.size(); ++i) {
                Size sz = lineSizes[i];
                double len = vertical ? sz.width : sz.height;
                double thick = vertical ? sz.height : sz.width;
                // An item thinner than its line is centred along it: line thickness 80 and item 60
                // gives an offset of 10.
                line[i]->frame = make(along + (thickness - thick) / 2, pos, thick, len);
                pos += len + gap;
            }
            along += thickness;
            anyLine = true;
            line.clear();
            lineSizes.clear();
        };
        double used = 0;
        for (int i = 0; i < count; ++i) {
            IndexPath ip{i, s};
            Size sz = flow ? flow->sizeForItem(*cv, *this, ip).value_or(itemSize) : itemSize;
            double len = vertical ? sz.width : sz.height;
            // A line's first item is always placed, even when it is wider than the line, so an
            // oversized item gets a line of its own.
            if (!line.empty() && lineStart + used + itemGap + len > lineEnd + kFitTolerance) {
                flushLine(true);
                used = 0;
            }
            used += (line.empty() ? 0 : itemGap) + len;
            auto a = CollectionViewLayoutAttributes::forCell(ip);
            line.push_back(a);
            lineSizes.push_back(sz);
            section.push_back(a);
            all_.push_back(a);
        }
        // Only this final flush passes false, so the grid spacing for an unfilled line applies to
        // each section's last line alone.
        flushLine(false);
        along += insetAfter;
        addSupplementary(collectionElementKindSectionFooter, footer, s, footers_);
    }
    // The across size equals the view's, so content never extends past the view on that axis.
    contentSize_ = vertical ? Size{across, along} : Size{along, across};
}

std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>
CollectionViewFlowLayout::layoutAttributesForElements(const Rect& rect) const {
    std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> out;
    // A linear scan over all cached attributes, in header, cells, footer order per section.
    for (const auto& a : all_) {
        if (a->frame.intersects(rect))
            out.push_back(a);
    }
    return out;
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForItem(IndexPath indexPath) const {
    // Index paths outside the cached sections or items, including any before prepare(), give
    // nullptr.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(items_.size()))
        return nullptr;
    const auto& section = items_[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.item < 0 || indexPath.item >= static_cast<int>(section.size()))
        return nullptr;
    return section[static_cast<std::size_t>(indexPath.item)];
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForSupplementaryView(const std::string& kind,
                                                               IndexPath indexPath) const {
    // Any kind other than the header kind is looked up among the footers.
    const auto& table = kind == collectionElementKindSectionHeader ? headers_ : footers_;
    auto it = table.find(indexPath.section);
    return it == table.end() ? nullptr : it->second;
}

bool CollectionViewFlowLayout::shouldInvalidateLayout(const Rect& newBounds) const {
    CollectionView* cv = collectionView();
    if (!cv)
        return false;
    Size old = cv->bounds().size;
    // Scrolling moves only the bounds origin, so it returns false. Example: vertical, width 320 to
    // 375 invalidates; a height change alone does not.
    return scrollDirection == CollectionViewScrollDirection::vertical ? old.width != newBounds.size.width
                                                                      : old.height != newBounds.size.height;
}

} // namespace quorbel::ui
