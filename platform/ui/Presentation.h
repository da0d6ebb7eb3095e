#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

class View;
class ViewController;

// Raw values as the phone toolkit's.
enum class ModalPresentationStyle : int {
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
    none = -1,
    automatic = -2,
};

enum class ModalTransitionStyle : int {
    coverVertical = 0,
    flipHorizontal = 1,
    crossDissolve = 2,
    partialCurl = 3
};

enum class TransitionContextKey { from, to };

// What a transition animator works with: the container the views move in, the two controllers and the
// frames they end at. The animator calls completeTransition when its animation is over.
class ViewControllerContextTransitioning
    : public std::enable_shared_from_this<ViewControllerContextTransitioning> {
public:
    virtual ~ViewControllerContextTransitioning() = default;
    virtual std::shared_ptr<View> containerView() const = 0;
    virtual std::shared_ptr<ViewController> viewController(TransitionContextKey key) const = 0;
    virtual std::shared_ptr<View> view(TransitionContextKey key) const = 0;
    virtual Rect initialFrame(const std::shared_ptr<ViewController>& vc) const = 0;
    virtual Rect finalFrame(const std::shared_ptr<ViewController>& vc) const = 0;
    virtual bool isAnimated() const = 0;
    virtual bool transitionWasCancelled() const = 0;
    virtual void completeTransition(bool didComplete) = 0;

    // The completion for an animation, which can outlive the transition (its window destroyed while the
    // animation runs): it completes the transition only while the transition still exists.
    std::function<void(bool)> completionHandler() {
        return [weak = weak_from_this()](bool didComplete) {
            if (auto context = weak.lock())
                context->completeTransition(didComplete);
        };
    }
};

class ViewControllerAnimatedTransitioning {
public:
    virtual ~ViewControllerAnimatedTransitioning() = default;
    virtual double transitionDuration(ViewControllerContextTransitioning* context) = 0;
    virtual void animateTransition(ViewControllerContextTransitioning& context) = 0;
    virtual void animationEnded(bool /*transitionCompleted*/) {}
};

// Manages the presented controller's place in the container during and after a presentation. Subclasses
// place the view and add chrome (dimming, tap areas).
class PresentationController : public std::enable_shared_from_this<PresentationController> {
public:
    PresentationController(const std::shared_ptr<ViewController>& presented,
                           const std::shared_ptr<ViewController>& presenting);
    virtual ~PresentationController() = default;

    std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    std::shared_ptr<View> containerView() const { return container_.lock(); }
    std::shared_ptr<View> presentedView() const;

    virtual Rect frameOfPresentedViewInContainerView() const;
    virtual bool shouldRemovePresentersView() const { return false; }
    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool /*completed*/) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
    virtual void containerViewWillLayoutSubviews() {}
    virtual void containerViewDidLayoutSubviews() {}
    virtual void viewWillTransitionToSize(Size) {}

private:
    friend class ModalTransition;
    std::weak_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<View> container_;
};

class ViewControllerTransitioningDelegate {
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForPresented(const std::shared_ptr<ViewController>& /*presented*/,
                                    const std::shared_ptr<ViewController>& /*presenting*/,
                                    const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
    virtual std::shared_ptr<ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(const std::shared_ptr<ViewController>& /*dismissed*/) {
        return nullptr;
    }
    virtual std::shared_ptr<PresentationController>
    presentationControllerForPresented(const std::shared_ptr<ViewController>& /*presented*/,
                                       const std::shared_ptr<ViewController>& /*presenting*/,
                                       const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
};

} // namespace quorbel::ui
