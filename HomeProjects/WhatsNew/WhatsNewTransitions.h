/*
 * Declares the pager's present and dismiss animators and a transitioning delegate that hands
 * AnimatorPairTransitioningDelegate one factory for each, so the card's rise and fall come from
 * these classes.
 */
#pragma once

#include "platform/ui/AnimatorPairTransitioningDelegate.h"
#include "platform/ui/View.h"

// The card rises from the bottom while the blurred backdrop fades in (0.4 s), and goes back the same way.
class WhatsNewPresentAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    // Matches the 0.4-second animation in slideCard; change both together.
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.4; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
};

class WhatsNewDismissAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.4; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
};

class WhatsNewTransitionDelegate : public quorbel::ui::AnimatorPairTransitioningDelegate {
public:
    // Each factory makes a new animator whenever it is called, so no animator state is shared.
    WhatsNewTransitionDelegate()
        : AnimatorPairTransitioningDelegate(
              [] { return std::make_shared<WhatsNewPresentAnimationController>(); },
              [] { return std::make_shared<WhatsNewDismissAnimationController>(); }) {}
};
