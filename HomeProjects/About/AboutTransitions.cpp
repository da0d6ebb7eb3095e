/*
 * Presents the about panel by sliding the presenting screen 300 points right, dimming it and
 * rounding its corners, uncovering the panel as it grows and fades in underneath. The transition
 * delegate supplies a present animator, a dismiss animator and one presentation controller per
 * presentation. Before the slide, the presentation controller turns off the presenting screen's
 * touches and records its parent. After presenting, it pins the panel with constraints and adds a
 * tap area to its right that dismisses. After dismissing, it restores the touches and the parent.
 */
#include "HomeProjects/About/AboutTransitions.h"

#include "HomeProjects/About/AboutViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

using namespace quorbel;

namespace {
// Container colour seen around the dimmed, slid-aside screen and the panel.
const ui::Color kBackdrop = ui::Color::rgba(0.13, 0.14, 0.15, 1);
ui::AnimationOptions easeOut() {
    return ui::AnimationOptions{ui::AnimationOptions::curveEaseOut};
}

void activate(const std::string& format, const ui::LayoutViews& views) {
    ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, {}, views));
}

// Formats a number for a visual format string with one digit after the point: to_string(608) gives
// "608.000000", which is cut to "608.0".
std::string decimal(double value) {
    auto text = std::to_string(value);
    return text.substr(0, text.find('.') + 2); // "608.0"
}
} // namespace

// Centres the panel in the 300-point band the screen slides away from and uses twice that margin
// at the bottom. With x = (300 - 240) / 2 = 30, an 812-point container gives {30, 812 - 608 - 60 =
// 144, 240, 608}.
ui::Rect AboutPresentationController::panelFrame(double containerHeight) {
    double x = (slideDistance - panelWidth) / 2;
    return {x, containerHeight - panelHeight - 2 * x, panelWidth, panelHeight};
}

ui::Rect AboutPresentationController::frameOfPresentedViewInContainerView() const {
    auto container = containerView();
    // Without a container the height counts as 0, which puts the panel at y = -668.
    return panelFrame(container ? container->bounds().size.height : 0);
}

void AboutPresentationController::presentationTransitionWillBegin() {
    auto presenting = presentingViewController();
    if (!presenting)
        return;
    auto presentingView = presenting->view();
    presentingView->setUserInteractionEnabled(false);
    // This is the parent that dismissalTransitionDidEnd reattaches the view to, after
    // stackForSlide has moved it into the container.
    presentingParent = presentingView->superview();
}

void AboutPresentationController::presentationTransitionDidEnd(bool) {
    auto panel = presentedView();
    auto container = containerView();
    if (!panel || !container)
        return;
    // Turning off autoresizing keeps its constraints from clashing with the explicit ones. The
    // panel is pinned 30 from the left and 60 above the bottom, the place panelFrame computes.
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate("V:[v(==" + decimal(panelHeight) + ")]-60-|", {{"v", panel.get()}});
    activate("H:|-30-[v(==" + decimal(panelWidth) + ")]", {{"v", panel.get()}});
    // The tap area joins the container before any constraint refers to the panel, because both
    // views need a common ancestor. It spans the full height, from 30 points right of the panel to
    // the right edge.
    container->addSubview(tapArea);
    tapArea->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate("V:|[v]|", {{"v", tapArea.get()}});
    activate("H:[pv]-(30)-[v]|", {{"v", tapArea.get()}, {"pv", panel.get()}});
    container->layoutIfNeeded();
    // The closure holds the controller weakly because the controller owns tapGesture and, through
    // it, the closure. A strong capture would keep both alive.
    std::weak_ptr<AboutPresentationController> weak =
        std::static_pointer_cast<AboutPresentationController>(shared_from_this());
    tapGesture = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->onSenderTap();
    });
    tapArea->addGestureRecognizer(tapGesture);
}

void AboutPresentationController::dismissalTransitionDidEnd(bool) {
    auto presenting = presentingViewController();
    if (!presenting)
        return;
    auto presentingView = presenting->view();
    presentingView->setUserInteractionEnabled(true);
    // If the recorded parent is gone, the view stays in the container where the animation left it.
    if (auto parent = presentingParent.lock())
        parent->addSubview(presentingView);
    presentingView->layoutIfNeeded();
}

// A tap right of the panel dismisses the about screen, animated; it does nothing when nothing is
// presented.
void AboutPresentationController::onSenderTap() {
    if (auto presented = presentedViewController())
        presented->dismiss(true);
}

ui::AffineTransform AboutPresentAnimationController::presentStartTransform() {
    // Scales, then translates, so x' = 0.9x - 250; for example, x = 100 starts at -160.
    return ui::AffineTransform::scale(0.9, 0.9).concatenating(ui::AffineTransform::translation(-250, 0));
}

namespace {
// The about panel under the presenting screen's view, both in the transition's container.
std::shared_ptr<ui::View> stackForSlide(ui::ViewControllerContextTransitioning& context,
                                        ui::ViewController& about, ui::ViewController& presenting) {
    auto container = context.containerView();
    // Later subviews draw above earlier ones, so the presenting screen covers the panel until it
    // slides aside.
    container->addSubview(about.view());
    container->addSubview(presenting.view());
    return container;
}

// 0.3 s, ease-out: the presenting screen slides aside (or back) and the panel shows (or goes).
void slide(ui::ViewControllerContextTransitioning& context, const std::shared_ptr<ui::View>& presentingView,
           const std::shared_ptr<ui::View>& aboutView, bool aside) {
    // Lays out the container inside the block so constraint-driven moves animate too. The
    // context's completion handler ends the transition when the animation finishes.
    auto container = context.containerView();
    ui::View::animate(
        0.3, 0, easeOut(),
        [=] {
            presentingView->setTransform(
                aside ? ui::AffineTransform::translation(AboutPresentationController::slideDistance, 0)
                      : ui::AffineTransform::identity());
            presentingView->setCornerRadius(aside ? 40 : 0);
            presentingView->setAlpha(aside ? 0.4 : 1);
            aboutView->setAlpha(aside ? 1 : 0);
            aboutView->setTransform(aside ? ui::AffineTransform::identity()
                                          : AboutDismissAnimationController::dismissEndTransform());
            container->layoutIfNeeded();
        },
        context.completionHandler());
}
} // namespace

void AboutPresentAnimationController::animateTransition(ui::ViewControllerContextTransitioning& context) {
    auto about =
        std::dynamic_pointer_cast<AboutViewController>(context.viewController(ui::TransitionContextKey::to));
    auto presenting = context.viewController(ui::TransitionContextKey::from);
    // Returns without animating when the destination is not an AboutViewController or when either
    // controller is missing.
    if (!about || !presenting)
        return;
    auto container = stackForSlide(context, *about, *presenting);
    auto aboutView = about->view();
    // Sets the frame while the transform is still identity, so the start transform changes only
    // how the panel is drawn, not the frame it animates back to.
    aboutView->setFrame(context.finalFrame(about));
    aboutView->setTransform(presentStartTransform());
    aboutView->setAlpha(0);
    // Clipping lets the 40-point corner radius that is set during the slide show on the screen's
    // content.
    presenting->view()->setClipsToBounds(true);
    container->setBackgroundColor(kBackdrop);
    // Flushes pending layout so it is not folded into the slide.
    container->layoutIfNeeded();
    slide(context, presenting->view(), aboutView, true);
}

ui::AffineTransform AboutDismissAnimationController::dismissEndTransform() {
    // Translates, then scales, so x' = 0.9x - 225, which is 25 points right of the start
    // transform; for example, x = 100 ends at -135.
    return ui::AffineTransform::scale(0.9, 0.9).translatedBy(-250, 0);
}

void AboutDismissAnimationController::animateTransition(ui::ViewControllerContextTransitioning& context) {
    auto about = std::dynamic_pointer_cast<AboutViewController>(
        context.viewController(ui::TransitionContextKey::from));
    auto presenting = context.viewController(ui::TransitionContextKey::to);
    if (!about || !presenting)
        return;
    // Re-stacks the two views the same way as on presenting, then slides back: the screen returns
    // to identity, full opacity and square corners while the panel fades out.
    stackForSlide(context, *about, *presenting)->layoutIfNeeded();
    slide(context, presenting->view(), about->view(), false);
}

// Each factory runs per request, so every presentation gets fresh animators and its own controller
// with a new tap area.
AboutTransitionDelegate::AboutTransitionDelegate()
    : AnimatorPairTransitioningDelegate([] { return std::make_shared<AboutPresentAnimationController>(); },
                                        [] { return std::make_shared<AboutDismissAnimationController>(); },
                                        [](const auto& presented, const auto& presenting) {
                                            return std::make_shared<AboutPresentationController>(presented,
                                                                                                 presenting);
                                        }) {}
