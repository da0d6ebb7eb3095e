#include "HomeProjects/WhatsNew/WhatsNewTransitions.h"

#include "HomeProjects/WhatsNew/WhatsNewViewController.h"
#include "platform/ui/containers/VisualEffectView.h"

using namespace quorbel;

namespace {
ui::AnimationOptions easeOut() {
    return ui::AnimationOptions{ui::AnimationOptions::curveEaseOut};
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
    auto backdrop = pager->backgroundView.lock();
    auto card = pager->contentView.lock();
    backdrop->setAlpha(0);
    card->setTransform(ui::AffineTransform::translation(0, view->frame().size.height));
    container->layoutIfNeeded();
    ui::View::animate(
        0.4, 0, easeOut(),
        [=] {
            backdrop->setAlpha(1);
            card->setTransform(ui::AffineTransform::identity());
            container->layoutIfNeeded();
        },
        [ctx = &context](bool finished) { ctx->completeTransition(finished); });
}

void WhatsNewDismissAnimationController::animateTransition(ui::ViewControllerContextTransitioning& context) {
    auto pager = std::dynamic_pointer_cast<WhatsNewViewController>(
        context.viewController(ui::TransitionContextKey::from));
    if (!pager)
        return;
    auto container = context.containerView();
    auto view = pager->view();
    auto backdrop = pager->backgroundView.lock();
    auto card = pager->contentView.lock();
    double height = view->frame().size.height;
    ui::View::animate(
        0.4, 0, easeOut(),
        [=] {
            backdrop->setAlpha(0);
            card->setTransform(ui::AffineTransform::translation(0, height));
            container->layoutIfNeeded();
        },
        [ctx = &context](bool finished) { ctx->completeTransition(finished); });
}
