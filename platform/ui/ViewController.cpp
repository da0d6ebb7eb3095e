/*
 * Implements the controller side of the view tree. The root view is created lazily and linked back
 * to this controller weakly. Responder lookups go to the superview and then to the presenting
 * controller. Children are embedded, and appearance runs as a two-step state machine (disappeared,
 * appearing, appeared, disappearing) that spreads to children whose views are shown. Present and
 * dismiss requests go to the host window's ModalQueue, and window entry and exit from views drive
 * appearance unless a presentation transition on this controller or an ancestor has taken it over.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/ui/ModalQueue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace quorbel::ui {

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        // An overriding loadView may leave view_ empty; a screen-sized plain view is then
        // installed, so viewDidLoad and callers always get a view.
        if (!view_)
            setView(std::make_shared<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    // The old view's back-link is cleared first so it stops naming this controller. Before a
    // shared_ptr owns the controller, weak_from_this is empty and the new view gets no controller.
    if (view_)
        view_->viewController_.reset();
    view_ = view;
    if (view_)
        view_->viewController_ = weak_from_this();
}

void ViewController::loadView() {
    setView(std::make_shared<View>(Screen::main().bounds()));
}

Responder* ViewController::nextResponder() const {
    // The superview comes first, then the presenting controller, so events leave a presented root
    // view for its presenter.
    if (view_) {
        if (auto s = view_->superview())
            return s.get();
    }
    if (auto p = presenting_.lock())
        return p.get();
    return nullptr;
}

// MARK: containment

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this)
        return;
    // Already a child: nothing runs, so children_ never holds duplicates and willMove is not
    // called twice.
    if (child->parent_.lock().get() == this)
        return;
    child->willMove(shared_from_this());
    // willMove precedes detaching from a previous parent; that detach calls didMove(nullptr).
    if (child->parent_.lock())
        child->removeFromParent();
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParent() {
    auto p = parent_.lock();
    if (!p)
        return;
    // The parent's vector may be the last owner; this reference keeps the controller alive through
    // the rest of the call.
    auto keep = shared_from_this();
    std::erase(p->children_, keep);
    parent_.reset();
    didMove(nullptr);
}

// MARK: appearance

bool ViewController::appearanceDrivenElsewhere() const {
    // Any ancestor with the flag set means a transition calls the callbacks for the whole subtree.
    for (auto vc = shared_from_this(); vc; vc = vc->parent_.lock()) {
        if (vc->transitionDrivesAppearance_)
            return true;
    }
    return false;
}

void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        // A repeated begin in the same direction is ignored (two appear requests give one
        // viewWillAppear); the opposite direction switches phase mid-way.
        if (appearance_ == Appearance::appearing || appearance_ == Appearance::appeared)
            return;
        appearance_ = Appearance::appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::disappearing || appearance_ == Appearance::disappeared)
            return;
        appearance_ = Appearance::disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // A child appears with its parent when its view is shown in the parent's: a presentation makes the
    // presented controller appear before it adds its view to the window.
    auto children = children_;
    for (auto& c : children) {
        if (c->isViewLoaded() && (c->view_->window() || (view_ && c->view_->isDescendant(view_.get()))))
            c->beginAppearance(appearing, animated);
    }
}

// Only a pending phase completes. Children that never began are already appeared or disappeared
// and return at once.
void ViewController::endAppearance() {
    if (appearance_ == Appearance::appearing) {
        appearance_ = Appearance::appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    auto children = children_;
    for (auto& c : children)
        c->endAppearance();
}

void ViewController::viewWillEnterWindow() {
    if (!appearanceDrivenElsewhere())
        beginAppearance(true, false);
}

void ViewController::viewDidEnterWindow() {
    // If a leave began after the enter, the appearing phase is gone and nothing completes.
    if (!appearanceDrivenElsewhere() && appearance_ == Appearance::appearing)
        endAppearance();
}

void ViewController::viewWillLeaveWindow() {
    if (!appearanceDrivenElsewhere())
        beginAppearance(false, false);
}

void ViewController::viewDidLeaveWindow() {
    if (!appearanceDrivenElsewhere() && appearance_ == Appearance::disappearing)
        endAppearance();
}

Window* ViewController::hostWindow() const {
    // Climbs parents, and the presenter where there is no parent, until a controller's view is in
    // a window.
    for (auto vc = shared_from_this(); vc;) {
        if (vc->view_ && vc->view_->window())
            return vc->view_->window();
        if (auto p = vc->parent_.lock())
            vc = p;
        else
            vc = vc->presenting_.lock();
    }
    return nullptr;
}

// MARK: presentation

void ViewController::present(const std::shared_ptr<ViewController>& vc, bool animated,
                             std::function<void()> completion) {
    Window* window = hostWindow();
    // Without a window the request is dropped and the completion never runs.
    if (!window || !vc)
        return;
    window->modalQueue().requestPresent(shared_from_this(), vc, animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    Window* window = hostWindow();
    if (!window)
        return;
    window->modalQueue().requestDismiss(shared_from_this(), animated, std::move(completion));
}

void ViewController::viewWillTransitionToSize(Size size) {
    for (const auto& child : children_)
        child->viewWillTransitionToSize(size);
    if (auto presented = presentedViewController())
        presented->viewWillTransitionToSize(size);
}

} // namespace quorbel::ui
