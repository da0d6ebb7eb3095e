#pragma once

#include "platform/ui/Presentation.h"
#include "platform/ui/View.h"

// The card rises from the bottom while the blurred backdrop fades in (0.4 s), and goes back the same way.
class WhatsNewPresentAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.4; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
};

class WhatsNewDismissAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.4; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
};

class WhatsNewTransitionDelegate : public quorbel::ui::ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<quorbel::ui::ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<quorbel::ui::ViewController>&,
                                    const std::shared_ptr<quorbel::ui::ViewController>&,
                                    const std::shared_ptr<quorbel::ui::ViewController>&) override {
        return std::make_shared<WhatsNewPresentAnimationController>();
    }
    std::shared_ptr<quorbel::ui::ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<quorbel::ui::ViewController>&) override {
        return std::make_shared<WhatsNewDismissAnimationController>();
    }
};
