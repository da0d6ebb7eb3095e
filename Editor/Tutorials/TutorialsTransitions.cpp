#include "Editor/Tutorials/TutorialsTransitions.h"

#include "Editor/Tutorials/TutorialsViewController.h"
#include "platform/ui/containers/VisualEffectView.h"

using namespace quorbel;

namespace {
ui::AffineTransform belowSheet(const ui::View& container) {
    return ui::AffineTransform::translation(0, container.frame().size.height + 50);
}
} // namespace

void TutorialsViewControllerAnimator::animateTransition(ui::ViewControllerContextTransitioning& context) {
    if (isPresentation)
        present(context);
    else
        dismiss(context);
}

void TutorialsViewControllerAnimator::present(ui::ViewControllerContextTransitioning& context) {
    auto sheet = std::dynamic_pointer_cast<TutorialsViewController>(
        context.viewController(ui::TransitionContextKey::to));
    if (!sheet)
        return;
    context.containerView()->addSubview(sheet->view());
    sheet->view()->setFrame(context.finalFrame(sheet));
    auto blur = sheet->blurView.lock();
    auto container = sheet->container.lock();
    auto thumb = sheet->dragThumb.lock();
    blur->setAlpha(0);
    container->setTransform(belowSheet(*container));
    thumb->setTransform(container->transform());
    ui::View::animate(0.25, [blur] { blur->setAlpha(1); });
    ui::View::animate(
        0.5,
        [container, thumb] {
            container->setTransform(ui::AffineTransform::identity());
            thumb->setTransform(ui::AffineTransform::identity());
        },
        [ctx = &context](bool finished) { ctx->completeTransition(finished); });
}

void TutorialsViewControllerAnimator::dismiss(ui::ViewControllerContextTransitioning& context) {
    auto sheet = std::dynamic_pointer_cast<TutorialsViewController>(
        context.viewController(ui::TransitionContextKey::from));
    if (!sheet)
        return;
    auto blur = sheet->blurView.lock();
    auto container = sheet->container.lock();
    auto thumb = sheet->dragThumb.lock();
    ui::View::animate(0.125, 0.125, ui::AnimationOptions{}, [blur] { blur->setAlpha(0); });
    ui::View::animate(
        0.25,
        [container, thumb] {
            container->setTransform(belowSheet(*container));
            thumb->setTransform(container->transform());
        },
        [ctx = &context](bool finished) { ctx->completeTransition(finished); });
}
