#include "Editor/Export/ExportViewControllerTransitionDelegate.h"

#include "Editor/Export/ExportViewControllerAnimator.h"

using namespace quorbel::ui;

std::shared_ptr<ViewControllerAnimatedTransitioning>
ExportViewControllerTransitionDelegate::animationControllerForPresented(
    const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
    const std::shared_ptr<ViewController>&) {
    return std::make_shared<ExportViewControllerAnimator>(true);
}

std::shared_ptr<ViewControllerAnimatedTransitioning>
ExportViewControllerTransitionDelegate::animationControllerForDismissed(
    const std::shared_ptr<ViewController>&) {
    return std::make_shared<ExportViewControllerAnimator>(false);
}
