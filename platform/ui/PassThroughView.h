#pragma once

#include "platform/ui/View.h"

namespace quorbel::ui {

// A view that takes no touches itself: a touch on its subviews reaches them, a touch anywhere else in it goes
// on to the views behind. For a layer laid over a screen that only holds a few controls of its own.
class PassThroughView : public View {
public:
    using View::View;

    std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr) override;
};

} // namespace quorbel::ui
