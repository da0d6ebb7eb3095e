/*
 * Animates the What's New pager in and out: presenting adds the pager's view to the container at
 * its final frame, makes the backdrop transparent and pushes the card down by the view's height,
 * then both animators call slideCard toward the shown or hidden state. Each finds the pager by
 * casting the transition's controller and returns without animating when it is not a
 * WhatsNewViewController.
 */
#include "HomeProjects/WhatsNew/WhatsNewTransitions.h"

#include "HomeProjects/WhatsNew/WhatsNewViewController.h"
#include "platform/ui/containers/VisualEffectView.h"

using namespace quorbel;

namespace {
// 0.4 s, ease-out: the backdrop fades in and the card rises into place (`shown`), or the backdrop fades
// out and the card sinks by the pager's height; the transition completes with the animation.
void slideCard(ui::ViewControllerContextTransitioning& context, WhatsNewViewController& pager, bool shown) {
    auto container = context.containerView();
    auto backdrop = pager.backgroundView.lock();
    auto card = pager.contentView.lock();
    // Read once before animating and captured by value, so the card sinks by the height the view
    // had when the animation began.
    double height = pager.view()->frame().size.height;
    ui::View::animate(
        0.4, 0, ui::AnimationOptions{ui::AnimationOptions::curveEaseOut},
        [=] {
            backdrop->setAlpha(shown ? 1 : 0);
            card->setTransform(shown ? ui::AffineTransform::identity()
                                     : ui::AffineTransform::translation(0, height));
            container->layoutIfNeeded();
        },
        context.completionHandler());
}
} // namespace

void WhatsNewPresentAnimationController::animateTransition(ui::ViewControllerContextTransitioning& context) {
    auto pager = std::dynamic_pointer_cast<WhatsNewViewController>(
        context.viewController(ui::TransitionContextKey::to));
    if (!pager)
        return;
    auto container = context.containerView();
    auto view = pager->view();
    container->addSubview(view);
    view->setFrame(context.finalFrame(pager));
    pager->backgroundView.lock()->setAlpha(0);
    pager->contentView.lock()->setTransform(ui::AffineTransform::translation(0, view->frame().size.height));
    // Flushes the starting state into layout first, so the animation runs from hidden to shown
    // rather than also carrying pending layout.
    container->layoutIfNeeded();
    slideCard(context, *pager, true);
}

void WhatsNewDismissAnimationController::animateTransition(ui::ViewControllerContextTransitioning& context) {
    auto pager = std::dynamic_pointer_cast<WhatsNewViewController>(
        context.viewController(ui::TransitionContextKey::from));
    if (pager)
        slideCard(context, *pager, false);
}
