/*
 * Gives the window a new size in points, never below the minimum window size. The root view
 * controller hears the new size first, then the window takes the new frame. Each presented view is
 * then placed again by its presentation controller, and layout and a redraw are requested.
 */
#include "platform/ui/WindowResizing.h"

#include "platform/ui/Presentation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace quorbel::ui {

// Each side is raised on its own, so 200 by 900 becomes 320 by 900.
Size clampedToMinimumWindowSize(Size size) {
    return {std::max(size.width, kMinimumWindowSize.width), std::max(size.height, kMinimumWindowSize.height)};
}

void transitionWindowToSize(Window& window, Size requested) {
    // Zero or negative sizes are ignored rather than grown to the minimum.
    if (requested.width <= 0 || requested.height <= 0)
        return;
    const Size size = clampedToMinimumWindowSize(requested);
    // The check runs after clamping, so asking for 100 by 100 on a window already at 320 by 667
    // does nothing and no controller is told.
    if (window.bounds().size == size)
        return;
    if (auto root = window.rootViewController())
        root->viewWillTransitionToSize(size);
    window.setFrame(Rect(window.frame().origin, size));
    // Presented screens go where their presentation puts them in the resized containers.
    for (const auto& container : window.subviews())
        for (const auto& view : container->subviews())
            if (auto controller = view->viewController())
                if (auto presentation = controller->presentationController();
                    presentation && presentation->containerView() == container)
                    view->setFrame(presentation->frameOfPresentedViewInContainerView());
    window.setNeedsLayout();
    window.setNeedsRedraw();
}

} // namespace quorbel::ui
