#include "platform/web/TapOrScroll.h"

#include <cmath>

namespace quorbel::web {

TapOrScroll::Step TapOrScroll::began(ui::Point at) {
    start_ = at;
    scrolledTo_.reset();
    return {Step::Kind::hover, at, {}};
}

TapOrScroll::Step TapOrScroll::moved(ui::Point at) {
    if (!start_)
        return {};
    if (!scrolledTo_) {
        if (std::hypot(at.x - start_->x, at.y - start_->y) < kSlop)
            return {};
        // The whole way from the press, so that the page stays under the finger.
        scrolledTo_ = start_;
    }
    // The content follows the finger: a finger going up shows what lies further down.
    ui::Point delta{scrolledTo_->x - at.x, scrolledTo_->y - at.y};
    scrolledTo_ = at;
    return {Step::Kind::scroll, *start_, delta};
}

TapOrScroll::Step TapOrScroll::ended(ui::Point at) {
    if (!start_)
        return {};
    // The last stretch of a drag, or a release that strayed past the slop without a move before it.
    auto last = moved(at);
    const bool scrolled = scrolledTo_.has_value();
    start_.reset();
    scrolledTo_.reset();
    if (!scrolled)
        return {Step::Kind::click, at, {}};
    if (last.delta.x == 0 && last.delta.y == 0)
        return {};
    return last;
}

} // namespace quorbel::web
