/*
 * Default presentation behavior: both controllers and the container are held weakly, so lookups
 * yield null or an empty frame once they are gone.
 */
#include "platform/ui/Presentation.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented,
                                               const std::shared_ptr<ViewController>& presenting)
    : presented_(presented), presenting_(presenting) {}

std::shared_ptr<View> PresentationController::presentedView() const {
    auto vc = presented_.lock();
    return vc ? vc->view() : nullptr;
}

// Fills the whole container; without one the frame is empty.
Rect PresentationController::frameOfPresentedViewInContainerView() const {
    auto container = container_.lock();
    return container ? container->bounds() : Rect{};
}

} // namespace quorbel::ui
