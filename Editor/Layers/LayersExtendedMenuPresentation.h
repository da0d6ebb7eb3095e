#pragma once

#include <memory>

#include "platform/ui/AnimatorPairTransitioningDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Presentation.h"

// The layer pop-ups' custom presentation: a transitioning delegate handing out a fade animator and a
// presentation controller that stands the pop-up left of its source view and closes it on a tap outside.
class LayersExtendedMenuTransitionDelegate : public quorbel::ui::AnimatorPairTransitioningDelegate {
public:
    LayersExtendedMenuTransitionDelegate();
};

// Fades a layer pop-up in or out over 0.1 s (ease-out). Other controllers are not animated, but their
// transition still completes, so it never hangs.
class LayersExtendedMenuAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    explicit LayersExtendedMenuAnimationController(bool isPresenting) : isPresenting(isPresenting) {}
    const bool isPresenting;

    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.1; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
};

// Places the pop-up at (p.x − w − 3, p.y − 25) with its preferred size, p being the source view's point
// (0, height/2) in the container, moved as little as needed to lie wholly inside the container's safe area
// with a margin (a source near the left edge of a narrow window would otherwise cut the pop-up off); the
// zero rectangle without a pop-up or source view. It follows every layout of the container, so a resized
// window keeps it inside too. After presenting it lays a transparent tap area behind the pop-up that
// dismisses it.
class LayersExtendedMenuPresentationController : public quorbel::ui::PresentationController {
public:
    using PresentationController::PresentationController;

    // The least distance between the pop-up and the edges of the area it is kept in, in points.
    static constexpr double kMargin = 8;

    // The frame rule on its own: source point in container coordinates, the pop-up's size and the area
    // (container coordinates) it must stay in; narrowed or lowered only when the area is smaller than it,
    // down to nothing at the area's middle when the area is less than two margins across (or high).
    static quorbel::ui::Rect popupFrame(quorbel::ui::Point sourcePoint, quorbel::ui::Size size,
                                        quorbel::ui::Rect area);

    quorbel::ui::Rect frameOfPresentedViewInContainerView() const override;
    bool shouldRemovePresentersView() const override { return false; }
    void containerViewDidLayoutSubviews() override;
    void presentationTransitionDidEnd(bool completed) override;
    void onContainerTap();
};
