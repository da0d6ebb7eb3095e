/*
 * Keeps an ordered list of arranged views, each also a subview, and lays the visible ones out in a
 * row or a column. Changes that alter the natural size go through arrangementChanged, which
 * invalidates the intrinsic size and requests layout. Distribution and alignment only request
 * layout, since intrinsicContentSize ignores them. layoutSubviews takes the natural sizes, lets
 * the distribution adjust the lengths or the gap, then places each view by alignment.
 */
#include "platform/ui/controls/StackView.h"

#include <algorithm>
#include <numeric>

namespace quorbel::ui {

StackView::StackView(Rect frame) : View(frame) {
    setBackgroundColor(std::nullopt);
}

StackView::StackView(std::vector<std::shared_ptr<View>> arranged) : StackView(Rect{}) {
    for (auto& v : arranged)
        addArrangedSubview(v);
}

void StackView::arrangementChanged() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
    insertArrangedSubview(view, arranged_.size());
}

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // A null view or the stack view itself is ignored.
    if (!view || view.get() == this)
        return;
    // Erasing first makes inserting an already arranged view move it instead of duplicating it,
    // and the index is clamped against the shortened list: [a, b, c] with a inserted at 3 gives
    // [b, c, a].
    std::erase(arranged_, view);
    index = std::min(index, arranged_.size());
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
    if (view->superview().get() != this)
        addSubview(view);
    arrangementChanged();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
    // Only a view that was arranged triggers layout; it stays a subview.
    if (std::erase(arranged_, view))
        arrangementChanged();
}

void StackView::willRemoveSubview(View* subview) {
    // The hook receives a raw pointer, so views are matched by address; removing any subview
    // requests a new layout.
    std::erase_if(arranged_, [&](const auto& v) { return v.get() == subview; });
    arrangementChanged();
}

void StackView::setAxis(LayoutConstraintAxis axis) {
    axis_ = axis;
    arrangementChanged();
}

void StackView::setDistribution(StackViewDistribution distribution) {
    // Distribution does not change the intrinsic size, so only layout is requested.
    distribution_ = distribution;
    setNeedsLayout();
}

void StackView::setAlignment(StackViewAlignment alignment) {
    alignment_ = alignment;
    setNeedsLayout();
}

void StackView::setSpacing(double spacing) {
    spacing_ = spacing;
    arrangementChanged();
}

Size StackView::naturalSize(const View& view) const {
    Size intrinsic = view.intrinsicContentSize();
    Size current = view.bounds().size;
    // Each dimension without an intrinsic value falls back to the view's current size.
    return {intrinsic.width == noIntrinsicMetric ? current.width : intrinsic.width,
            intrinsic.height == noIntrinsicMetric ? current.height : intrinsic.height};
}

Size StackView::intrinsicContentSize() const {
    bool horizontal = axis_ == LayoutConstraintAxis::horizontal;
    double along = 0, across = 0;
    int count = 0;
    for (const auto& v : arranged_) {
        if (v->isHidden())
            continue;
        Size s = naturalSize(*v);
        along += horizontal ? s.width : s.height;
        across = std::max(across, horizontal ? s.height : s.width);
        ++count;
    }
    // Spacing goes only between visible views: widths 40 and 60, heights 20 and 30 and spacing 8
    // give 108 x 30 on the horizontal axis.
    if (count > 1)
        along += spacing_ * (count - 1);
    return horizontal ? Size{along, across} : Size{across, along};
}

void StackView::layoutSubviews() {
    View::layoutSubviews();
    std::vector<View*> visible;
    for (const auto& v : arranged_) {
        if (!v->isHidden())
            visible.push_back(v.get());
    }
    // With nothing visible, no frame is touched.
    if (visible.empty())
        return;
    bool horizontal = axis_ == LayoutConstraintAxis::horizontal;
    Rect b = bounds();
    double length = horizontal ? b.size.width : b.size.height;
    double thickness = horizontal ? b.size.height : b.size.width;
    std::size_t n = visible.size();
    std::vector<double> along(n), across(n);
    for (std::size_t i = 0; i < n; ++i) {
        Size s = naturalSize(*visible[i]);
        along[i] = horizontal ? s.width : s.height;
        across[i] = horizontal ? s.height : s.width;
    }
    double gaps = spacing_ * static_cast<double>(n - 1);
    double sum = std::accumulate(along.begin(), along.end(), 0.0);
    double gap = spacing_;
    switch (distribution_) {
    case StackViewDistribution::fill:
        // With length 200, natural lengths 40 and 60 and spacing 8, the last view gets 60 + 200 -
        // 8 - 100 = 152, and never less than zero.
        along.back() = std::max(0.0, along.back() + length - gaps - sum);
        break;
    case StackViewDistribution::fillEqually:
        // In the same example each view gets (200 - 8) / 2 = 96.
        std::fill(along.begin(), along.end(), std::max(0.0, (length - gaps) / static_cast<double>(n)));
        break;
    case StackViewDistribution::fillProportionally:
        // A total natural length of zero leaves the natural lengths as they are.
        if (sum > 0) {
            for (auto& a : along)
                a = std::max(0.0, (length - gaps) * a / sum);
        }
        break;
    case StackViewDistribution::equalSpacing:
    case StackViewDistribution::equalCentering:
        // Both cases keep the natural lengths and widen the gap to share the free length, never
        // below the spacing: (200 - 100) / 1 = 100. A single view keeps the plain spacing.
        if (n > 1)
            gap = std::max(spacing_, (length - sum) / static_cast<double>(n - 1));
        break;
    }
    double position = horizontal ? b.origin.x : b.origin.y;
    double start = horizontal ? b.origin.y : b.origin.x;
    for (std::size_t i = 0; i < n; ++i) {
        double size = across[i], offset = 0;
        // fill stretches a view across the whole thickness, center and the trailing cases keep its
        // cross size, and leading and firstBaseline fall to the default at the start edge.
        switch (alignment_) {
        case StackViewAlignment::fill:
            size = thickness;
            break;
        case StackViewAlignment::center:
            offset = (thickness - size) / 2;
            break;
        case StackViewAlignment::trailing:
        case StackViewAlignment::lastBaseline:
            offset = thickness - size;
            break;
        default:
            break;
        }
        Rect frame = horizontal ? Rect{position, start + offset, along[i], size}
                                : Rect{start + offset, position, size, along[i]};
        visible[i]->setFrame(frame);
        // Advancing by gap applies the widened gap of the spacing distributions.
        position += along[i] + gap;
    }
}

} // namespace quorbel::ui
