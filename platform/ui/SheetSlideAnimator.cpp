/*
 * Runs a bottom sheet's slide transition. animateTransition picks the moving controller by
 * direction and asks the subclass for its parts. It then hands them to present or dismiss, which
 * each start two animations: a backdrop fade with no completion, and a panel slide that carries
 * the context's completion handler.
 */
#include "platform/ui/SheetSlideAnimator.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace quorbel::ui {

namespace {

AffineTransform belowScreen(const View& panel, double margin) {
    return AffineTransform::translation(0, panel.frame().size.height + margin);
}

void movePanel(const SheetSlideAnimator::Parts& parts, const AffineTransform& transform) {
    if (!parts.panel)
        return;
    parts.panel->setTransform(transform);
    for (const auto& follower : parts.followers) {
        if (follower)
            follower->setTransform(parts.panel->transform());
    }
}

void setAlpha(const std::shared_ptr<View>& view, double alpha) {
    if (view)
        view->setAlpha(alpha);
}

} // namespace

void SheetSlideAnimator::animateTransition(ViewControllerContextTransitioning& context) {
    auto sheet =
        context.viewController(isPresentation ? TransitionContextKey::to : TransitionContextKey::from);
    // With no sheet, no parts or no container, the transition completes with true at once and
    // nothing is animated.
    auto parts = sheet ? partsOf(*sheet) : std::nullopt;
    if (!parts || !context.containerView()) {
        context.completeTransition(true);
        return;
    }
    if (isPresentation)
        present(context, sheet, *parts);
    else
        dismiss(context, *parts);
}

void SheetSlideAnimator::present(ViewControllerContextTransitioning& context,
                                 const std::shared_ptr<ViewController>& sheet, const Parts& parts) {
    auto sheetView = sheet->view();
    context.containerView()->addSubview(sheetView);
    // The starting state is set before the animations: the backdrop is transparent and the panel
    // sits below the screen, so both animate from there.
    sheetView->setFrame(context.finalFrame(sheet));
    setAlpha(parts.backdrop, 0);
    if (parts.panel)
        movePanel(parts, belowScreen(*parts.panel, timing_.offscreenMargin));
    // The fade has no completion handler, so only the panel's slide ends the transition, whichever
    // of the two durations is longer.
    View::animate(timing_.presentBackdrop, [backdrop = parts.backdrop] { setAlpha(backdrop, 1); });
    View::animate(
        timing_.presentPanel, [parts] { movePanel(parts, AffineTransform::identity()); },
        context.completionHandler());
}

void SheetSlideAnimator::dismiss(ViewControllerContextTransitioning& context, const Parts& parts) {
    View::animate(timing_.dismissBackdrop, timing_.dismissBackdropDelay, AnimationOptions{},
                  [backdrop = parts.backdrop] { setAlpha(backdrop, 0); });
    View::animate(
        timing_.dismissPanel,
        [parts, margin = timing_.offscreenMargin] {
            if (parts.panel)
                movePanel(parts, belowScreen(*parts.panel, margin));
        },
        context.completionHandler());
}

} // namespace quorbel::ui
