#pragma once

#include <memory>

#include "platform/ui/AnimatorPairTransitioningDelegate.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/View.h"

namespace quorbel::ui {
class TapGestureRecognizer;
}

// Places the about panel (240 × 608 pt, 30 pt from the left, 60 pt above the bottom), keeps the presenting
// screen from taking touches while it is slid aside, and closes on a tap right of the panel.
class AboutPresentationController : public quorbel::ui::PresentationController {
public:
    using quorbel::ui::PresentationController::PresentationController;
    static constexpr double panelWidth = 240;
    static constexpr double panelHeight = 608;
    static constexpr double slideDistance = 300;

    // The panel's frame in a container `containerHeight` points high.
    static quorbel::ui::Rect panelFrame(double containerHeight);

    quorbel::ui::Rect frameOfPresentedViewInContainerView() const override;
    void presentationTransitionWillBegin() override;
    void presentationTransitionDidEnd(bool completed) override;
    void dismissalTransitionDidEnd(bool completed) override;
    void viewWillTransitionToSize(quorbel::ui::Size) override {}
    void onSenderTap();

    std::shared_ptr<quorbel::ui::TapGestureRecognizer> tapGesture;
    std::shared_ptr<quorbel::ui::View> tapArea = std::make_shared<quorbel::ui::View>();
    // Where the slid screen goes back to. Weak: it is the window itself when the root screen presents, and
    // the window holds the screens that hold this presentation.
    std::weak_ptr<quorbel::ui::View> presentingParent;
};

// Slides the presenting screen 300 pt right (alpha 0.4, radius 40) to uncover the panel: x' = 0.9x - 250
// to identity.
class AboutPresentAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.3; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
    // The panel's starting transform: scaled by 0.9, then moved 250 pt left.
    static quorbel::ui::AffineTransform presentStartTransform();
};

// The way back: the panel ends at x' = 0.9(x - 250).
class AboutDismissAnimationController : public quorbel::ui::ViewControllerAnimatedTransitioning {
public:
    double transitionDuration(quorbel::ui::ViewControllerContextTransitioning*) override { return 0.3; }
    void animateTransition(quorbel::ui::ViewControllerContextTransitioning& context) override;
    static quorbel::ui::AffineTransform dismissEndTransform();
};

// A new AboutPresentAnimationController for presenting, a new AboutDismissAnimationController for
// dismissing and a new AboutPresentationController for each presentation.
class AboutTransitionDelegate : public quorbel::ui::AnimatorPairTransitioningDelegate {
public:
    AboutTransitionDelegate();
};
