/*
 * Implements the custom presentation shared by the layer pop-ups. The transitioning delegate gives
 * the platform factories for a presenting fade animator, a dismissing one, and the presentation
 * controller. The controller computes the pop-up's frame from the menu's sourceView and
 * preferredContentSize, and re-applies it after every container layout. Once presenting completes,
 * it inserts a full-size transparent tap view behind the pop-up that dismisses it.
 */
#include "Editor/Layers/LayersExtendedMenuPresentation.h"

#include "Editor/Layers/LayersExtendedMenuViewController.h"
#include "platform/ui/View.h"

#include <algorithm>

using namespace quorbel::ui;

LayersExtendedMenuTransitionDelegate::LayersExtendedMenuTransitionDelegate()
    : AnimatorPairTransitioningDelegate(
          [] { return std::make_shared<LayersExtendedMenuAnimationController>(true); },
          [] { return std::make_shared<LayersExtendedMenuAnimationController>(false); },
          [](const auto& presented, const auto& presenting) {
              return std::make_shared<LayersExtendedMenuPresentationController>(presented, presenting);
          }) {}

void LayersExtendedMenuAnimationController::animateTransition(ViewControllerContextTransitioning& context) {
    // Presenting animates the incoming controller, and dismissing animates the outgoing one.
    auto key = isPresenting ? TransitionContextKey::to : TransitionContextKey::from;
    auto menu = std::dynamic_pointer_cast<LayersExtendedMenuViewController>(context.viewController(key));
    auto container = context.containerView();
    if (!menu || !container) {
        // Anything but a layer menu, or a missing container, finishes at once so the transition is
        // never left open.
        context.completeTransition(!context.transitionWasCancelled());
        return;
    }
    auto view = menu->view();
    // Only presenting adds the view, places it at its final frame and starts it transparent.
    // Dismissing fades the view from wherever it is.
    if (isPresenting) {
        container->addSubview(view);
        view->setFrame(context.finalFrame(menu));
        view->setAlpha(0);
        view->layoutIfNeeded();
    }
    // Copied into a local so the animation block captures a plain bool rather than the animator.
    bool presenting = isPresenting;
    View::animate(
        0.1, 0, AnimationOptions{AnimationOptions::curveEaseOut},
        [view, presenting] {
            view->setAlpha(presenting ? 1 : 0);
            view->layoutIfNeeded();
        },
        [weak = context.weak_from_this()](bool) {
            if (auto transition = weak.lock())
                transition->completeTransition(!transition->transitionWasCancelled());
        });
}

namespace {
// Places a side of the pop-up in the area's span [low, high] kept `margin` from both ends: where the rule
// puts it when it fits, else moved in, and shortened only when the span itself is too short. A span too
// short for its two margins leaves the pop-up no room: it stands with no length at the span's middle,
// inside the area still.
void fit(double& origin, double& length, double low, double high, double margin) {
    // Example: a span of 0 to 300 with margin 8 becomes 8 to 292. A length of 230 at origin −50
    // keeps its length and moves to 8. A span of 0 to 10 becomes 8 to 2, which collapses to 5,
    // giving length 0 at origin 5.
    low += margin;
    high -= margin;
    if (!(low <= high))
        low = high = (low + high) / 2;
    length = std::max(0.0, std::min(length, high - low));
    // Not std::clamp: rounding can leave high - length a hair under low.
    origin = std::max(low, std::min(origin, high - length));
}
} // namespace

Rect LayersExtendedMenuPresentationController::popupFrame(Point p, Size size, Rect area) {
    // The pop-up's right edge sits 3 points left of the source point, and its top sits 25 above
    // it. For example, p = (100, 200) with size 230 × 70 gives (−133, 175), which fit then moves
    // right to the area's left edge plus 8.
    Rect frame{p.x - size.width - 3, p.y - 25, size.width, size.height};
    fit(frame.origin.x, frame.size.width, area.minX(), area.maxX(), kMargin);
    fit(frame.origin.y, frame.size.height, area.minY(), area.maxY(), kMargin);
    return frame;
}

Rect LayersExtendedMenuPresentationController::frameOfPresentedViewInContainerView() const {
    auto menu = std::dynamic_pointer_cast<LayersExtendedMenuViewController>(presentedViewController());
    auto container = containerView();
    // sourceView is weak, so a source cell that has gone away yields the zero rectangle.
    auto source = menu ? menu->sourceView.lock() : nullptr;
    if (!menu || !source || !container)
        return Rect::zero();
    // The source point is the middle of the source view's left edge, converted into the
    // container's coordinates.
    Point p = source->convert(Point{0, source->bounds().height() / 2}, container.get());
    return popupFrame(p, menu->preferredContentSize, container->safeAreaInsets().inset(container->bounds()));
}

void LayersExtendedMenuPresentationController::containerViewDidLayoutSubviews() {
    if (auto view = presentedView())
        view->setFrame(frameOfPresentedViewInContainerView());
}

void LayersExtendedMenuPresentationController::presentationTransitionDidEnd(bool completed) {
    auto container = containerView();
    if (!completed || !container)
        return;
    // The tap area covers the container and resizes with it. Inserting it at index 0 keeps it
    // behind the pop-up, so it only gets taps outside the pop-up.
    auto tapArea = std::make_shared<View>(container->bounds());
    tapArea->setBackgroundColor(Color::clear());
    tapArea->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // The gesture closure holds the controller weakly, so the container's subview does not keep
    // the controller alive.
    std::weak_ptr<LayersExtendedMenuPresentationController> weak =
        std::static_pointer_cast<LayersExtendedMenuPresentationController>(shared_from_this());
    tapArea->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->onContainerTap();
    }));
    container->insertSubview(tapArea, 0);
}

void LayersExtendedMenuPresentationController::onContainerTap() {
    if (auto presented = presentedViewController())
        presented->dismiss(true);
}
