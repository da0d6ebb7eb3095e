/*
 * Lets touches pass through a view's own area while its subviews still take theirs.
 */
#include "platform/ui/PassThroughView.h"

namespace quorbel::ui {

std::shared_ptr<PassThroughView> PassThroughView::make(Rect frame) {
    return std::shared_ptr<PassThroughView>(new PassThroughView(frame));
}

std::shared_ptr<View> PassThroughView::hitTest(Point point, const Event* event) {
    auto hit = View::hitTest(point, event);
    // Null when the hit lands on this view itself.
    return hit.get() == this ? nullptr : hit;
}

} // namespace quorbel::ui
