/*
 * Implements the transition delegate by forwarding each request to the factory it was built with.
 * A presentation asks `presenting_`, a dismissal asks `dismissing_`, and the
 * presentation-controller request asks `placing_`. Any factory left empty yields nullptr instead.
 */
#include "platform/ui/AnimatorPairTransitioningDelegate.h"

namespace quorbel::ui {

// The factories are moved in and kept for the delegate's lifetime. Each request below invokes one
// again, so every transition gets a new object.
AnimatorPairTransitioningDelegate::AnimatorPairTransitioningDelegate(MakeAnimator presenting,
                                                                     MakeAnimator dismissing,
                                                                     MakePresentationController placing)
    : presenting_(std::move(presenting)), dismissing_(std::move(dismissing)), placing_(std::move(placing)) {}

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

std::shared_ptr<PresentationController> AnimatorPairTransitioningDelegate::presentationControllerForPresented(
    const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
    const std::shared_ptr<ViewController>&) {
    // Only the presented and presenting controllers reach the factory; the source controller is
    // not passed on.
    return placing_ ? placing_(presented, presenting) : nullptr;
}

} // namespace quorbel::ui
