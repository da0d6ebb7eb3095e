#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Presentation.h"

namespace quorbel::ui {

// The delegate of a custom transition that hands out a new animator from `presenting` for each
// presentation and a new one from `dismissing` for each dismissal; no interactive transitions and, unless
// a subclass adds one, no presentation controller.
class AnimatorPairTransitioningDelegate : public ViewControllerTransitioningDelegate {
public:
    using MakeAnimator = std::function<std::shared_ptr<ViewControllerAnimatedTransitioning>()>;

    AnimatorPairTransitioningDelegate(MakeAnimator presenting, MakeAnimator dismissing);

    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<ViewController>& presented,
                                    const std::shared_ptr<ViewController>& presenting,
                                    const std::shared_ptr<ViewController>& source) override;
    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<ViewController>& dismissed) override;

private:
    MakeAnimator presenting_;
    MakeAnimator dismissing_;
};

} // namespace quorbel::ui
