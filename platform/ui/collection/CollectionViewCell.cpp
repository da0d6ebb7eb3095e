/*
 * Supplies the views a collection view shows and reuses. CollectionReusableView::apply copies a
 * layout attribute's frame, alpha and hidden flag onto the view. A cell builds a content view that
 * fills its bounds and resizes with it. That content view is attached through attachSubviewsOnce
 * whenever contentView() runs, including from didMoveToSuperview. Selection shows or hides the
 * selected background view, and prepareForReuse clears both selection and highlight.
 */
#include "platform/ui/collection/CollectionViewCell.h"

#include "platform/ui/collection/CollectionViewLayout.h"
#include "platform/ui/controls/OwnedSubviews.h"

namespace quorbel::ui {

void CollectionReusableView::apply(const CollectionViewLayoutAttributes& attributes) {
    setFrame(attributes.frame);
    setAlpha(attributes.alpha);
    setHidden(attributes.isHidden);
}

CollectionViewCell::CollectionViewCell(Rect frame)
    : CollectionReusableView(frame), contentView_(std::make_shared<View>(bounds())) {
    contentView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    contentView_->setBackgroundColor(std::nullopt);
    setBackgroundColor(std::nullopt);
}

std::shared_ptr<View> CollectionViewCell::contentView() const {
    // The const_cast is needed because contentView() is const, but attaching the content view
    // changes this cell's subviews.
    attachSubviewsOnce(const_cast<CollectionViewCell&>(*this), {contentView_});
    return contentView_;
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    if (selectedBackgroundView)
        selectedBackgroundView->setHidden(!selected);
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
}

void CollectionViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
    CollectionReusableView::layoutSubviews();
    contentView()->setFrame(bounds());
    for (auto* v : {backgroundView.get(), selectedBackgroundView.get()}) {
        if (!v)
            continue;
        // Inserting at index 0 puts the background views behind the content view; a view already
        // under this cell is left where it is.
        if (v->superview().get() != this)
            insertSubview(v->shared_from_this(), 0);
        v->setFrame(bounds());
    }
}

} // namespace quorbel::ui
