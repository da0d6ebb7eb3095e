#include "Editor/Export/ExportViewControllerAnimator.h"

#include "Editor/Export/ExportViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/containers/VisualEffectView.h"

using namespace quorbel::ui;

namespace {

// The panel's place just below the screen.
AffineTransform offscreen(const View& container) {
    return AffineTransform::translation(0, container.frame().size.height +
                                               ExportViewControllerAnimator::kOffscreenMargin);
}

void movePanel(ExportViewController& sheet, const AffineTransform& transform) {
    auto container = sheet.container.lock();
    if (!container)
        return;
    container->setTransform(transform);
    for (const auto& part : {sheet.dragThumb.lock(), sheet.bottomView.lock()}) {
        if (part)
            part->setTransform(container->transform());
    }
}

} // namespace

double ExportViewControllerAnimator::transitionDuration(ViewControllerContextTransitioning*) {
    return kDuration;
}

void ExportViewControllerAnimator::animateTransition(ViewControllerContextTransitioning& context) {
    if (isPresentation)
        present(context);
    else
        dismiss(context);
}

void ExportViewControllerAnimator::present(ViewControllerContextTransitioning& context) {
    auto sheet =
        std::dynamic_pointer_cast<ExportViewController>(context.viewController(TransitionContextKey::to));
    if (!sheet) {
        context.completeTransition(true);
        return;
    }
    auto sheetView = sheet->view();
    context.containerView()->addSubview(sheetView);
    sheetView->setFrame(context.finalFrame(sheet));
    auto blur = sheet->blurView.lock();
    if (blur)
        blur->setAlpha(0);
    if (auto container = sheet->container.lock())
        movePanel(*sheet, offscreen(*container));
    View::animate(kPresentBlurDuration, [blur] {
        if (blur)
            blur->setAlpha(1);
    });
    ViewControllerContextTransitioning* transition = &context;
    View::animate(
        kDuration, [sheet] { movePanel(*sheet, AffineTransform::identity()); },
        [transition](bool finished) { transition->completeTransition(finished); });
}

void ExportViewControllerAnimator::dismiss(ViewControllerContextTransitioning& context) {
    auto sheet =
        std::dynamic_pointer_cast<ExportViewController>(context.viewController(TransitionContextKey::from));
    if (!sheet) {
        context.completeTransition(true);
        return;
    }
    auto blur = sheet->blurView.lock();
    View::animate(kDismissBlurDuration, kDismissBlurDelay, AnimationOptions{}, [blur] {
        if (blur)
            blur->setAlpha(0);
    });
    ViewControllerContextTransitioning* transition = &context;
    View::animate(
        kDismissPanelDuration,
        [sheet] {
            if (auto container = sheet->container.lock())
                movePanel(*sheet, offscreen(*container));
        },
        [transition](bool finished) { transition->completeTransition(finished); });
}
