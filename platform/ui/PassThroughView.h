#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace quorbel::ui {

// A view that takes no touches itself: a touch on its subviews reaches them, a touch anywhere else in it goes
// on to the views behind. For a layer laid over a screen that only holds a few controls of its own.
class PassThroughView : public View {
public:
    static std::shared_ptr<PassThroughView> make(Rect frame);

    std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr) override;

protected:
    explicit PassThroughView(Rect frame) : View(frame) {}
};

} // namespace quorbel::ui
