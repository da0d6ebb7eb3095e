#include "platform/ui/AnimatorPairTransitioningDelegate.h"

namespace quorbel::ui {

AnimatorPairTransitioningDelegate::AnimatorPairTransitioningDelegate(MakeAnimator presenting,
                                                                     MakeAnimator dismissing)
    : presenting_(std::move(presenting)), dismissing_(std::move(dismissing)) {}

std::shared_ptr<ViewControllerAnimatedTransitioning>
AnimatorPairTransitioningDelegate::animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                                                   const std::shared_ptr<ViewController>&,
                                                                   const std::shared_ptr<ViewController>&) {
    return presenting_ ? presenting_() : nullptr;
}

std::shared_ptr<ViewControllerAnimatedTransitioning>
AnimatorPairTransitioningDelegate::animationControllerForDismissed(const std::shared_ptr<ViewController>&) {
    return dismissing_ ? dismissing_() : nullptr;
}

} // namespace quorbel::ui
