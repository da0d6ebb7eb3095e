#pragma once

#include "platform/ui/Presentation.h"
#include "platform/ui/View.h"

// Slides the sheet up (0.5 s) with its backdrop fading in, or down (0.25 s) with it fading out.
class TutorialsViewControllerAnimator : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    static std::shared_ptr<TutorialsViewControllerAnimator> make(bool isPresentation) {
        return std::shared_ptr<TutorialsViewControllerAnimator>(
            new TutorialsViewControllerAnimator(isPresentation));
    }
    const bool isPresentation;
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.5; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;

private:
    explicit TutorialsViewControllerAnimator(bool presentation) : isPresentation(presentation) {}
    void present(quorbel::ui::ViewControllerContextTransitioning& context);
    void dismiss(quorbel::ui::ViewControllerContextTransitioning& context);
};

class TutorialsViewControllerTransitionDelegate : public quorbel::ui::ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<quorbel::ui::ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<quorbel::ui::ViewController>&,
                                    const std::shared_ptr<quorbel::ui::ViewController>&,
                                    const std::shared_ptr<quorbel::ui::ViewController>&) override {
        return TutorialsViewControllerAnimator::make(true);
    }
    std::shared_ptr<quorbel::ui::ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<quorbel::ui::ViewController>&) override {
        return TutorialsViewControllerAnimator::make(false);
    }
};
