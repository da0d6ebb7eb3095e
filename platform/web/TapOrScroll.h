#pragma once

#include <optional>

#include "platform/ui/Geometry.h"

namespace quorbel::web {

// One finger (or the left button) on a page, as on the phone: a press and release that stay within a small
// distance is a click where released; a drag past it scrolls the page with the finger and clicks nothing.
// Points are in the web view's coordinates.
class TapOrScroll {
public:
    // How far a press may wander and still click: the pan gesture's threshold, so that both agree.
    static constexpr double kSlop = 10;

    struct Step {
        enum class Kind {
            none,   // nothing reaches the page
            hover,  // the pointer moves to `at`, no button held
            scroll, // the content offset moves by `delta` points, from the gesture's start `at`
            click,  // a press and release at `at`
        };
        Kind kind = Kind::none;
        ui::Point at;
        ui::Point delta;
    };

    Step began(ui::Point at);
    Step moved(ui::Point at);
    Step ended(ui::Point at);
    // The finger was taken away (a gesture elsewhere won it): nothing more reaches the page.
    void cancelled() { start_.reset(); }

private:
    std::optional<ui::Point> start_;
    // Where the last scroll step left the finger, once the drag is past the slop.
    std::optional<ui::Point> scrolledTo_;
};

} // namespace quorbel::web
