#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Presentation.h"

namespace quorbel::ui {

// The delegate of a custom transition that hands out a new animator from `presenting` for each
// presentation and a new one from `dismissing` for each dismissal, and, when `placing` is given, a new
// presentation controller for each presentation of the custom style. No interactive transitions.
class AnimatorPairTransitioningDelegate : public ViewControllerTransitioningDelegate {
public:
    using MakeAnimator = std::function<std::shared_ptr<ViewControllerAnimatedTransitioning>()>;
    using MakePresentationController = std::function<std::shared_ptr<PresentationController>(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting)>;

    AnimatorPairTransitioningDelegate(MakeAnimator presenting, MakeAnimator dismissing,
                                      MakePresentationController placing = nullptr);

    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<ViewController>& presented,
                                    const std::shared_ptr<ViewController>& presenting,
                                    const std::shared_ptr<ViewController>& source) override;
    std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<ViewController>& dismissed) override;
    std::shared_ptr<PresentationController>
    presentationControllerForPresented(const std::shared_ptr<ViewController>& presented,
                                       const std::shared_ptr<ViewController>& presenting,
                                       const std::shared_ptr<ViewController>& source) override;

private:
    MakeAnimator presenting_;
    MakeAnimator dismissing_;
    MakePresentationController placing_;
};

} // namespace quorbel::ui
