/*
 * Runs one window's modal presentations and dismissals as a queue of requests. requestPresent and
 * requestDismiss update the projected presenting/presented links at once, so later requests see
 * the state that queued work will leave, and then append a Request. runNext turns the front
 * request into a ModalTransition, which finds or builds the container view, sets the real links,
 * drives appearance calls and the presentation controller, and then either runs an animator or
 * completes at once. completeTransition settles the links, turns interaction back on and calls
 * finished, which runs the caller's completion and starts the next request.
 */
#include "platform/ui/ModalQueue.h"

#include <cstdio>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {

namespace {

// These styles cover only the presenting controller's view, not the whole window.
bool isCurrentContextStyle(ModalPresentationStyle s) {
    return s == ModalPresentationStyle::overCurrentContext || s == ModalPresentationStyle::currentContext;
}

// The answer decides two things: whether presenting takes the presenter's view out of the
// hierarchy, and whether dismissing puts it back. Sheets and overCurrentContext return false, so
// the presenter stays visible behind them.
bool removesPresenterView(const ViewController& presented) {
    auto s = presented.modalPresentationStyle;
    if (s == ModalPresentationStyle::fullScreen || s == ModalPresentationStyle::currentContext)
        return true;
    if (s == ModalPresentationStyle::custom && presented.presentationController()) {
        return presented.presentationController()->shouldRemovePresentersView();
    }
    return false;
}

// The view that fills the area a presentation covers; lays out the presentation controller's chrome.
class TransitionContainerView : public View {
public:
    using View::View;
    // Weak, so the container does not keep the presentation controller alive.
    std::weak_ptr<PresentationController> controller;
    // Wraps the normal layout in the controller's will/did hooks, so its chrome can be placed
    // around subviews that have just been laid out.
    void layoutSubviews() override {
        auto pc = controller.lock();
        if (pc)
            pc->containerViewWillLayoutSubviews();
        View::layoutSubviews();
        if (pc)
            pc->containerViewDidLayoutSubviews();
    }
};

// The animation the toolkit uses when no transitioning delegate supplies one.
class DefaultAnimator : public ViewControllerAnimatedTransitioning {
public:
    DefaultAnimator(bool presenting, ModalTransitionStyle style) : presenting_(presenting), style_(style) {}
    double transitionDuration(ViewControllerContextTransitioning*) override { return 0.3; }
    // When presenting, the view slides up from one container height below its final frame, or
    // fades in for crossDissolve. When dismissing, it slides down by that height or fades out.
    // With no view or no container, the transition completes at once so the queue does not stall.
    void animateTransition(ViewControllerContextTransitioning& ctx) override {
        auto container = ctx.containerView();
        auto key = presenting_ ? TransitionContextKey::to : TransitionContextKey::from;
        auto vc = ctx.viewController(key);
        auto view = ctx.view(key);
        if (!view || !container) {
            ctx.completeTransition(true);
            return;
        }
        // The view is placed at its final frame before the start transform is applied, so the
        // slide offsets from where it will rest.
        if (presenting_) {
            container->addSubview(view);
            view->setFrame(ctx.finalFrame(vc));
        }
        bool dissolve = style_ == ModalTransitionStyle::crossDissolve;
        // For example, in an 800-point-tall container a presented view starts translated by (0,
        // 800), fully below the container.
        double h = container->bounds().size.height;
        if (presenting_) {
            if (dissolve)
                view->setAlpha(0);
            else
                view->setTransform(AffineTransform::translation(0, h));
        }
        View::animate(
            transitionDuration(&ctx), 0, AnimationOptions{AnimationOptions::curveEaseInOut},
            [&] {
                if (dissolve)
                    view->setAlpha(presenting_ ? 1 : 0);
                else
                    view->setTransform(presenting_ ? AffineTransform::identity()
                                                   : AffineTransform::translation(0, h));
            },
            ctx.completionHandler());
    }

private:
    bool presenting_;
    ModalTransitionStyle style_;
};

} // namespace

// One presentation or dismissal in progress: the transition context the animator sees.
class ModalTransition : public ViewControllerContextTransitioning {
public:
    // The queue owns this transition through running_ while it runs, so queue_ stays valid for the
    // transition's lifetime.
    ModalTransition(ModalQueue& queue, ModalQueue::Request request)
        : queue_(queue), request_(std::move(request)) {}

    void start();
    std::shared_ptr<View> containerView() const override { return container_; }
    // While presenting, `to` is the presented controller and `from` is the presenter; a dismissal
    // swaps the two. For example, with present true and key to, `to == present` holds, so the
    // presented controller is returned.
    std::shared_ptr<ViewController> viewController(TransitionContextKey key) const override {
        bool to = key == TransitionContextKey::to;
        return request_.present == to ? request_.presented : request_.presenter;
    }
    std::shared_ptr<View> view(TransitionContextKey key) const override {
        auto vc = viewController(key);
        if (!vc)
            return nullptr;
        // The presenter's view only takes part when the presentation removes it.
        if (vc == request_.presenter && !removesPresenterView(*request_.presented))
            return nullptr;
        return vc->view();
    }
    // Only a view that is already in the hierarchy has a starting frame; otherwise the frame is
    // empty.
    Rect initialFrame(const std::shared_ptr<ViewController>& vc) const override {
        if (vc && vc->isViewLoaded() && vc->view()->superview())
            return vc->view()->frame();
        return {};
    }
    Rect finalFrame(const std::shared_ptr<ViewController>& vc) const override;
    bool isAnimated() const override { return request_.animated; }
    bool transitionWasCancelled() const override { return cancelled_; }
    void completeTransition(bool didComplete) override;

private:
    void startPresentation();
    void startDismissal();
    void runAnimator(const std::shared_ptr<ViewControllerAnimatedTransitioning>& animator);

    ModalQueue& queue_;
    ModalQueue::Request request_;
    std::shared_ptr<View> container_;
    std::shared_ptr<ViewControllerAnimatedTransitioning> animator_;
    bool cancelled_ = false;
    bool completed_ = false;
};

// A controller being dismissed gets an empty frame because it is leaving. A custom style uses its
// presentation controller's frame. Sheet styles inset from the top by min(44, height/10): an
// 800-tall container gives {0, 44, w, 756}, and a 300-tall one gives top 30. Every other case,
// including the presenter, fills the container's bounds.
Rect ModalTransition::finalFrame(const std::shared_ptr<ViewController>& vc) const {
    if (!container_ || !vc)
        return {};
    if (vc == request_.presented) {
        if (!request_.present)
            return {};
        Rect b = container_->bounds();
        auto style = vc->modalPresentationStyle;
        if (auto pc = vc->presentationController(); pc && style == ModalPresentationStyle::custom) {
            return pc->frameOfPresentedViewInContainerView();
        }
        if (style == ModalPresentationStyle::automatic || style == ModalPresentationStyle::pageSheet ||
            style == ModalPresentationStyle::formSheet) {
            // A sheet: the full width, leaving a strip of the presenter visible at the top.
            double top = std::min(44.0, b.size.height / 10);
            return {0, top, b.size.width, b.size.height - top};
        }
        return b;
    }
    return container_->bounds();
}

void ModalTransition::start() {
    // Interaction stays off until completeTransition calls endIgnoringInteractionEvents. The
    // completed_ flag makes sure that call happens at most once per transition.
    queue_.window_.beginIgnoringInteractionEvents();
    if (request_.present)
        startPresentation();
    else
        startDismissal();
}

void ModalTransition::startPresentation() {
    auto& presenter = request_.presenter;
    auto& presented = request_.presented;
    Window& window = queue_.window_;

    // The area the presentation covers: the window, or the context controller's view.
    Rect area = window.bounds();
    // For the current-context styles, the covered area is the presenter's view converted to window
    // coordinates. If that view is not loaded, the whole window is used.
    if (isCurrentContextStyle(presented->modalPresentationStyle) && presenter->isViewLoaded()) {
        area = presenter->view()->convert(presenter->view()->bounds(), nullptr);
    }
    auto container = std::make_shared<TransitionContainerView>(area);
    container->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    container_ = container;

    // These are the real links, separate from the projected ones set when the request was queued.
    // A completed dismissal or a cancelled presentation clears both presenter fields.
    presenter->presentedStrong_ = presented;
    presenter->presented_ = presented;
    presented->presenting_ = presenter;
    presented->beingPresented_ = true;

    std::shared_ptr<PresentationController> pc;
    auto delegate = presented->transitioningDelegate.lock();
    // Only the custom style asks the delegate for a presentation controller. Otherwise, or when
    // the delegate returns none, the default controller is used.
    if (presented->modalPresentationStyle == ModalPresentationStyle::custom && delegate) {
        pc = delegate->presentationControllerForPresented(presented, presenter, presenter);
    }
    if (!pc)
        pc = std::make_shared<PresentationController>(presented, presenter);
    // These fields are set whichever code created the controller, so one supplied by a delegate is
    // still wired to this presentation and its container.
    pc->presented_ = presented;
    pc->presenting_ = presenter;
    pc->container_ = container;
    presented->presentationController_ = pc;
    container->controller = pc;
    window.addSubview(container);

    // Both sides keep this flag set while the transition drives their appearance calls, and
    // completeTransition clears it on every path.
    presented->transitionDrivesAppearance_ = true;
    // The view is loaded here so it exists for the animator and for the non-animated path's
    // addSubview.
    presented->loadViewIfNeeded();
    bool removesPresenter = removesPresenterView(*presented);
    // The presenter only begins disappearing when its view will be removed. Its endAppearance
    // comes in completeTransition, after the removal.
    if (removesPresenter) {
        presenter->transitionDrivesAppearance_ = true;
        presenter->beginAppearance(false, request_.animated);
    }
    presented->beginAppearance(true, request_.animated);
    pc->presentationTransitionWillBegin();

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    // The non-animated path completes synchronously, so finished, the caller's completion and even
    // the next queued request may all run before start returns.
    if (request_.animated) {
        if (delegate)
            animator = delegate->animationControllerForPresented(presented, presenter, presenter);
        if (!animator)
            animator = std::make_shared<DefaultAnimator>(true, presented->modalTransitionStyle);
        runAnimator(animator);
    } else {
        container->addSubview(presented->view());
        presented->view()->setFrame(finalFrame(presented));
        completeTransition(true);
    }
}

void ModalTransition::startDismissal() {
    auto& presenter = request_.presenter;
    auto& presented = request_.presented;
    presented->beingDismissed_ = true;
    auto pc = presented->presentationController();
    // The dismissal container is the presentation controller's container, else the presented
    // view's superview, else a fresh window-sized view. This way container_ is never null when
    // completeTransition uses it.
    container_ = pc ? pc->containerView() : nullptr;
    if (!container_ && presented->isViewLoaded())
        container_ = presented->view()->superview();
    if (!container_)
        container_ = std::make_shared<View>(queue_.window_.bounds());

    presented->transitionDrivesAppearance_ = true;
    bool restoresPresenter = removesPresenterView(*presented);
    // The presenter's view goes back where it was taken from, or into the container's superview,
    // below the container. It is inserted before the animation so it shows behind the departing
    // view.
    if (restoresPresenter && presenter->isViewLoaded()) {
        presenter->transitionDrivesAppearance_ = true;
        auto target = presented->presenterViewHome_.lock();
        if (!target)
            target = container_->superview();
        if (target && !presenter->view()->superview())
            target->insertSubviewBelow(presenter->view(), container_);
        presenter->beginAppearance(true, request_.animated);
    }
    presented->beginAppearance(false, request_.animated);
    if (pc)
        pc->dismissalTransitionWillBegin();

    if (request_.animated) {
        std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
        if (auto delegate = presented->transitioningDelegate.lock())
            animator = delegate->animationControllerForDismissed(presented);
        if (!animator)
            animator = std::make_shared<DefaultAnimator>(false, presented->modalTransitionStyle);
        runAnimator(animator);
    } else {
        completeTransition(true);
    }
}

// animator_ is kept so completeTransition can call animationEnded. keep holds this transition
// alive in case the animator completes synchronously and the queue drops running_.
void ModalTransition::runAnimator(const std::shared_ptr<ViewControllerAnimatedTransitioning>& animator) {
    animator_ = animator;
    auto keep = shared_from_this();
    animator->animateTransition(*this);
}

void ModalTransition::completeTransition(bool didComplete) {
    // A second call is ignored, so the teardown and finished run at most once.
    if (completed_)
        return;
    completed_ = true;
    cancelled_ = !didComplete;
    // finished releases the queue's reference to this transition, so this local keeps it alive
    // until the method returns.
    auto keep = shared_from_this();
    auto presenter = request_.presenter;
    auto presented = request_.presented;
    auto pc = presented->presentationController();
    bool swapsPresenter = removesPresenterView(*presented);

    if (request_.present) {
        presented->beingPresented_ = false;
        if (didComplete) {
            // A custom animator may not have added the view, so the view is made to end up in the
            // container at its final frame.
            if (presented->view()->superview() != container_) {
                container_->addSubview(presented->view());
                presented->view()->setFrame(finalFrame(presented));
            }
            if (pc)
                pc->presentationTransitionDidEnd(true);
            presented->endAppearance();
            // The presenter's view is removed only once the presented one has appeared. Its
            // superview is remembered so a later dismissal can put it back.
            if (swapsPresenter && presenter->isViewLoaded()) {
                presented->presenterViewHome_ = presenter->view()->superview();
                presenter->view()->removeFromSuperview();
                presenter->endAppearance();
            }
        } else {
            // A cancelled presentation undoes the container and the real links, and runs a
            // disappearance for the controller that had begun appearing.
            if (pc)
                pc->presentationTransitionDidEnd(false);
            presented->view()->removeFromSuperview();
            container_->removeFromSuperview();
            presenter->presentedStrong_.reset();
            presenter->presented_.reset();
            presented->presenting_.reset();
            presented->beginAppearance(false, false);
            presented->endAppearance();
        }
    } else {
        presented->beingDismissed_ = false;
        // A completed dismissal tears down the views and links. A cancelled one leaves the
        // presentation in place and only tells the presentation controller.
        if (didComplete) {
            if (presented->isViewLoaded())
                presented->view()->removeFromSuperview();
            container_->removeFromSuperview();
            if (pc)
                pc->dismissalTransitionDidEnd(true);
            presented->endAppearance();
            if (swapsPresenter)
                presenter->endAppearance();
            presented->presenting_.reset();
            presented->presentationController_.reset();
            presenter->presented_.reset();
            presenter->presentedStrong_.reset();
        } else if (pc) {
            pc->dismissalTransitionDidEnd(false);
        }
    }
    presented->transitionDrivesAppearance_ = false;
    presenter->transitionDrivesAppearance_ = false;
    if (animator_)
        animator_->animationEnded(didComplete);
    // Events come back on before finished, so the completion runs with interaction enabled; the
    // next transition's start turns it off again.
    queue_.window_.endIgnoringInteractionEvents();
    // This call comes last because it resets running_ and may start the next transition.
    queue_.finished(std::move(request_.completion));
}

ModalQueue::~ModalQueue() = default;

std::shared_ptr<ViewController>
ModalQueue::presentationAnchor(const std::shared_ptr<ViewController>& from,
                               const std::shared_ptr<ViewController>& vc) const {
    // Climb to a controller that can present: the first context-defining ancestor for the current-context
    // styles, otherwise the top of the containment chain (the root or a presented controller).
    auto anchor = from;
    // The climb stops at the first ancestor that defines a presentation context, but only for the
    // current-context styles; otherwise it goes to the top. For example, if the root has a
    // presentation of A already queued and B is presented from a child of the root, the anchor
    // becomes A.
    while (auto p = anchor->parent()) {
        if (isCurrentContextStyle(vc->modalPresentationStyle) && anchor->definesPresentationContext)
            break;
        anchor = p;
    }
    // Presenting from a controller that already presents something stacks on the top-most one.
    while (auto above = anchor->projectedPresented_.lock())
        anchor = above;
    return anchor;
}

void ModalQueue::requestPresent(const std::shared_ptr<ViewController>& from,
                                const std::shared_ptr<ViewController>& vc, bool animated,
                                std::function<void()> completion) {
    // The request is refused with a stderr message, and its completion is never called.
    if (vc->projectedPresenting_.lock() || vc->parent()) {
        std::fprintf(stderr, "present: the controller is already presented or embedded\n");
        return;
    }
    auto anchor = presentationAnchor(from, vc);
    // The projected links are set before the transition runs, so later requests already see this
    // presentation.
    anchor->projectedPresented_ = vc;
    vc->projectedPresenting_ = anchor;
    pending_.push_back({true, anchor, vc, animated, std::move(completion)});
    if (!running_)
        runNext();
}

void ModalQueue::requestDismiss(const std::shared_ptr<ViewController>& from, bool animated,
                                std::function<void()> completion) {
    // Dismissing a presenter dismisses what it presents; a presented controller dismisses itself. Embedded
    // controllers speak for the controller they are part of.
    std::shared_ptr<ViewController> target;
    // Walking up the parents, the first controller that presents something makes its presented
    // controller the target; a controller that is itself presented becomes the target. With no
    // target, the request returns and the completion is not called.
    for (auto vc = from; vc && !target; vc = vc->parent()) {
        if (auto p = vc->projectedPresented_.lock())
            target = p;
        else if (vc->projectedPresenting_.lock())
            target = vc;
    }
    if (!target)
        return;
    auto presenter = target->projectedPresenting_.lock();
    // Controllers stacked above the target go with it.
    std::vector<std::shared_ptr<ViewController>> chain{target};
    while (auto above = chain.back()->projectedPresented_.lock())
        chain.push_back(above);
    // The chain is queued top-most first: B with no animation or completion, then A with the
    // caller's animated flag and completion. Clearing the projected links now means a repeated
    // dismissal finds no target and is dropped.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto& vc = *it;
        auto by = vc->projectedPresenting_.lock();
        by->projectedPresented_.reset();
        vc->projectedPresenting_.reset();
        bool last = vc == target;
        pending_.push_back({false, by, vc, last && animated, last ? std::move(completion) : nullptr});
    }
    if (!running_)
        runNext();
}

void ModalQueue::runNext() {
    // At most one transition runs at a time. running_ is set before start, so any request made
    // during start is queued.
    if (running_ || pending_.empty())
        return;
    Request request = std::move(pending_.front());
    pending_.pop_front();
    running_ = std::make_shared<ModalTransition>(*this, std::move(request));
    auto keep = running_;
    keep->start();
}

void ModalQueue::finished(std::function<void()> completion) {
    // The queue reads as idle while the completion runs, so a request made inside it starts
    // immediately. The runNext call after it then returns early; done keeps the finished
    // transition alive until this method returns.
    auto done = std::move(running_);
    running_.reset();
    if (completion)
        completion();
    runNext();
}

} // namespace quorbel::ui
