/*
 * Implements the view tree: geometry from center, bounds, transform and anchor point, coordinate
 * conversion up to the window, hit testing, gesture recogniser attachment, subview ordering and
 * reparenting, constraint and autoresizing layout, and entry points into the shared animation
 * system. Animatable setters announce old and new values to the animation system before storing,
 * and the animations it records in animations_ are read back as presentation values for drawing.
 * Moving a view between superviews or windows runs the hierarchy hooks and the owning controller's
 * appearance calls in a fixed order. Every visible change ends in setNeedsDisplay, which asks the
 * window, if any, to redraw.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/AnimationSystem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutEngine.h"

namespace quorbel::ui {

// Fields are set directly, with no animation announcement or redraw. Example: frame {10, 20, 100,
// 50} with the default anchor (0.5, 0.5) gives bounds {0, 0, 100, 50} and center (60, 45).
View::View(Rect frame) {
    bounds_ = {0, 0, frame.size.width, frame.size.height};
    center_ = {frame.origin.x + frame.size.width * anchorPoint_.x,
               frame.origin.y + frame.size.height * anchorPoint_.y};
}

// Tells each recogniser it has no view any more before the view goes away.
View::~View() {
    for (auto& r : recognizers_)
        r->attachToView(nullptr);
}

// MARK: geometry

Rect View::frame() const {
    // Example: bounds {0, 0, 100, 50}, center (60, 45), identity transform: bounds point (0, 0)
    // maps to (0 - 50 + 60, 0 - 25 + 45) = (10, 20), so the frame is {10, 20, 100, 50}.
    Rect local{bounds_.origin, bounds_.size};
    return transformToSuperview().applyToRect(local);
}

void View::setFrame(const Rect& frame) {
    // Only the size is taken; the bounds origin (the content offset) is kept. The center is
    // computed from the untransformed size, so with a non-identity transform frame() will not
    // return this rectangle.
    Size size{frame.size.width, frame.size.height};
    setBounds({bounds_.origin, size});
    setCenter({frame.origin.x + size.width * anchorPoint_.x, frame.origin.y + size.height * anchorPoint_.y});
}

void View::setBounds(const Rect& bounds) {
    // An unchanged value returns early: no animation is announced and no redraw is requested.
    if (bounds == bounds_)
        return;
    // Announced while bounds_ still holds the old value, so an enclosing animation block can start
    // from it.
    willChangeAnimatable(AnimatableKey::bounds, bounds_, bounds);
    Size oldSize = bounds_.size;
    bounds_ = bounds;
    // Only a size change resizes subviews and asks for layout; moving the origin (scrolling) only
    // redraws.
    if (oldSize != bounds.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
    setNeedsDisplay();
}

void View::setCenter(Point center) {
    setAnimatable(AnimatableKey::center, center_, center);
}

void View::setTransform(const AffineTransform& transform) {
    setAnimatable(AnimatableKey::transform, transform_, transform);
}

// Not animatable and stored directly; center stays fixed, so the frame moves around it.
void View::setAnchorPoint(Point unitPoint) {
    anchorPoint_ = unitPoint;
    setNeedsDisplay();
}

// Example with a 2x scale: bounds {0, 0, 100, 50}, center (60, 45): bounds point (100, 50) becomes
// (50, 25) relative to the anchor, (100, 50) scaled, and (160, 95) in the superview.
static AffineTransform toSuperview(Point center, const Rect& bounds, const AffineTransform& transform,
                                   Point anchor) {
    // bounds point p -> center + T(p - anchorInBounds)
    Point anchorInBounds{bounds.origin.x + bounds.size.width * anchor.x,
                         bounds.origin.y + bounds.size.height * anchor.y};
    return AffineTransform::translation(-anchorInBounds.x, -anchorInBounds.y)
        .concatenating(transform)
        .concatenating(AffineTransform::translation(center.x, center.y));
}

AffineTransform View::transformToSuperview() const {
    return toSuperview(center_, bounds_, transform_, anchorPoint_);
}

// Same mapping, but with the values animating at this moment, for drawing rather than layout.
AffineTransform View::presentationTransformToSuperview() const {
    return toSuperview(presentationCenter(), presentationBounds(), presentationTransform(), anchorPoint_);
}

// Builds child-to-window by appending each ancestor's transform in turn. The walk stops at the
// window so its own center and transform are not applied; a root that is not a window still
// contributes its transform.
AffineTransform View::transformToWindow() const {
    AffineTransform t = AffineTransform::identity();
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        // The window is the root: its own bounds are window coordinates.
        if (!v->superview_.lock() && v == static_cast<const View*>(v->window_))
            break;
        t = t.concatenating(v->transformToSuperview());
    }
    return t;
}

// Goes through window coordinates: out of this view, then through the inverse of the target's
// chain.
Point View::convert(Point point, const View* to) const {
    Point inWindow = transformToWindow().apply(point);
    if (!to)
        return inWindow;
    return to->transformToWindow().inverted().apply(inWindow);
}

// A null source means the point is already in window coordinates.
Point View::convertFrom(Point point, const View* from) const {
    Point inWindow = from ? from->transformToWindow().apply(point) : point;
    return transformToWindow().inverted().apply(inWindow);
}

// The two transforms are composed first and the rectangle's bounding box is taken once, not once
// per step.
Rect View::convert(const Rect& rect, const View* to) const {
    AffineTransform t = transformToWindow();
    if (to)
        t = t.concatenating(to->transformToWindow().inverted());
    return t.applyToRect(rect);
}

Rect View::convertFrom(const Rect& rect, const View* from) const {
    AffineTransform t = from ? from->transformToWindow() : AffineTransform::identity();
    return t.concatenating(transformToWindow().inverted()).applyToRect(rect);
}

// MARK: looks

void View::setHidden(bool hidden) {
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    setNeedsDisplay();
}

void View::setAlpha(double alpha) {
    // Clamped before the comparison in setAnimatable, so setting 1.5 after 1 stores 1 and changes
    // nothing.
    alpha = std::clamp(alpha, 0.0, 1.0);
    setAnimatable(AnimatableKey::alpha, alpha_, alpha);
}

void View::setBackgroundColor(std::optional<Color> color) {
    // A missing colour on either side becomes the other side's colour at zero alpha, so a fade in
    // or out animates alpha only. Example: none to red animates from transparent red to red; red
    // to none animates from red to transparent red. With neither set, both ends are clear.
    Color from = backgroundColor_.value_or(color ? color->withAlphaComponent(0) : Color::clear());
    Color to = color.value_or(from.withAlphaComponent(0));
    // No equality check here, so setting the same colour still announces a change and redraws.
    willChangeAnimatable(AnimatableKey::backgroundColor, from, to);
    backgroundColor_ = color;
    setNeedsDisplay();
}

Color View::tintColor() const {
    // The nearest view up the chain with its own tint wins; the fixed colour below is the fallback
    // at the root.
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v->tintColor_)
            return *v->tintColor_;
    }
    return Color::rgba(0, 122 / 255.0, 1, 1);
}

void View::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    setNeedsDisplay();
}

void View::setCornerRadius(double radius) {
    setAnimatable(AnimatableKey::cornerRadius, cornerRadius_, radius);
}

void View::setBorderWidth(double width) {
    setAnimatable(AnimatableKey::borderWidth, borderWidth_, width);
}

void View::setBorderColor(Color color) {
    setAnimatable(AnimatableKey::borderColor, borderColor_, color);
}

void View::setShadowOpacity(double opacity) {
    setAnimatable(AnimatableKey::shadowOpacity, shadowOpacity_, opacity);
}

// Depth-first, this view before its subviews, subviews in order; the first match is returned.
// Every view starts with tag 0, so searching for 0 usually returns this view.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag)
        return shared_from_this();
    for (auto& s : subviews_) {
        if (auto found = s->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// MARK: hit testing and gestures

std::shared_ptr<View> View::hitTest(Point point, const Event* event) {
    // Checks model alpha, not the presentation alpha, so a view fading in becomes hittable as soon
    // as its target is reached.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01)
        return nullptr;
    if (isAnimatingWithoutInteraction())
        return nullptr;
    // The bounds check comes before the subviews, so a subview sticking out of this view's bounds
    // cannot be hit there.
    if (!pointInside(point, event))
        return nullptr;
    // Last subviews are drawn on top, so walking backwards lets the frontmost one win.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        Point local = sub->transformToSuperview().inverted().apply(point);
        // A non-invertible transform (such as a zero scale) has no local point to test, so that
        // subview is skipped.
        if (!sub->transformToSuperview().isInvertible())
            continue;
        if (auto hit = sub->hitTest(local, event))
            return hit;
    }
    // Inside this view but on no subview.
    return shared_from_this();
}

// Only animations that disallow interaction and have not finished at the shared clock's current
// time block hits.
bool View::isAnimatingWithoutInteraction() const {
    double t = AnimationSystem::shared().now();
    for (const auto& [key, animation] : animations_) {
        if (!animation->allowsUserInteraction && !animation->isOverAt(t))
            return true;
    }
    return false;
}

bool View::pointInside(Point point, const Event*) const {
    return bounds_.contains(point);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    // A null recogniser is ignored; one owned by another view is taken from it first; adding one
    // already here does nothing.
    if (!recognizer)
        return;
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
        return;
    recognizers_.push_back(recognizer);
    recognizer->attachToView(this);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end())
        return;
    // Holds a reference so the recogniser stays alive through attachToView even if this vector
    // held the last one.
    auto keep = *it;
    recognizers_.erase(it);
    keep->attachToView(nullptr);
}

// MARK: hierarchy

bool View::isDescendant(const View* of) const {
    // The walk starts at this view, so a view counts as its own descendant; insertSubviewAt relies
    // on this to refuse self and ancestors.
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v == of)
            return true;
    }
    return false;
}

Responder* View::nextResponder() const {
    // The owning controller comes before the superview in the responder chain.
    if (auto vc = viewController_.lock())
        return vc.get();
    return superview_.lock().get();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubviewAt(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    insertSubviewAt(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    // An unknown sibling falls back to appending at the front of the z-order.
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end())
        return addSubview(view);
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
    // When the view already sits earlier in this list, removing it shifts the sibling one place
    // left. Example: [A, V, B, C], V above B: index 3 becomes 2, and after removal [A, B, C]
    // inserting at 2 gives [A, B, V, C].
    if (view->superview_.lock().get() == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it)
            --index;
    }
    insertSubviewAt(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end())
        return addSubview(view);
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
    // Same shift as above. Example: [V, A, B], V below B: index 2 becomes 1, giving [A, V, B].
    if (view->superview_.lock().get() == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (own < it)
            --index;
    }
    insertSubviewAt(view, index);
}

void View::insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index) {
    // Refuses null, this view and any ancestor, any of which would make a cycle.
    if (!view || view.get() == this || isDescendant(view.get()))
        return;
    // Keeps the view alive while it is erased from its old superview's list.
    auto keep = view;
    if (view->superview_.lock().get() == this) {
        // Reordering within the same superview: no hierarchy callbacks, as the toolkit does it.
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
        subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
        setNeedsDisplay();
        return;
    }
    view->willMoveToSuperview(this);
    // true keeps the window pointer, so a move within one window skips every window hook below.
    view->detachFromSuperview(true);
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
    view->superview_ = weak_from_this();
    // Subviews added in the view's constructor could not point back to it; they are linked now
    // that a shared_ptr owns it.
    view->adoptSubviewsAddedDuringConstruction();
    // Window hooks and controller appearance calls run only when the window actually changes.
    if (view->window_ != window_) {
        view->setWindowRecursive(window_);
    }
    view->didMoveToSuperview();
    // Order: view hooks, then the new superview's hook, then layout and redraw.
    didAddSubview(view.get());
    view->setNeedsLayout();
    setNeedsDisplay();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    // Rotating moves only this element to the end, keeping the others in order.
    std::rotate(it, it + 1, subviews_.end());
    setNeedsDisplay();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    // Rotating moves only this element to the front.
    std::rotate(subviews_.begin(), it, it + 1);
    setNeedsDisplay();
}

void View::exchangeSubview(std::size_t index1, std::size_t index2) {
    // Out-of-range indices are ignored.
    if (index1 >= subviews_.size() || index2 >= subviews_.size())
        return;
    std::swap(subviews_[index1], subviews_[index2]);
    setNeedsDisplay();
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent)
        return;
    // The superview's list may hold the last strong reference; this keeps the view alive until the
    // hooks finish.
    auto keep = shared_from_this();
    willMoveToSuperview(nullptr);
    // false clears the window of the whole subtree, firing the window hooks.
    detachFromSuperview(false);
    didMoveToSuperview();
}

void View::detachFromSuperview(bool movingToNewSuperview) {
    auto parent = superview_.lock();
    if (!parent)
        return;
    // Runs while the superview link still exists.
    layoutItemWillLeaveSuperitem();
    parent->willRemoveSubview(this);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](auto& s) { return s.get() == this; });
    if (it != parent->subviews_.end())
        parent->subviews_.erase(it);
    superview_.reset();
    // When moving, the window is kept for insertSubviewAt to compare against the new superview's.
    if (!movingToNewSuperview && window_)
        setWindowRecursive(nullptr);
    parent->setNeedsDisplay();
}

void View::adoptSubviewsAddedDuringConstruction() {
    for (auto& s : subviews_) {
        // A subview added after this view was owned already points here, and its own subtree was
        // adopted when it was added; only the ones left without a link need it.
        if (!s->superview_.expired())
            continue;
        s->superview_ = weak_from_this();
        s->adoptSubviewsAddedDuringConstruction();
    }
}

void View::forgetWindow() {
    // No hooks and no controller calls, unlike setWindowRecursive.
    window_ = nullptr;
    for (auto& s : subviews_)
        s->forgetWindow();
}

void View::setWindowRecursive(Window* window) {
    // Subtrees already in this window stop here.
    if (window_ == window)
        return;
    Window* old = window_;
    willMoveToWindow(window);
    auto vc = viewController_.lock();
    // A controller's view entering or leaving the window makes the controller appear or disappear, unless a
    // presentation transition drives its appearance itself.
    if (vc && !window && old)
        vc->viewWillLeaveWindow();
    if (vc && window && !old)
        vc->viewWillEnterWindow();
    window_ = window;
    // A copy, as hooks in the children may add or remove subviews.
    auto children = subviews_;
    for (auto& s : children)
        s->setWindowRecursive(window);
    didMoveToWindow();
    if (vc && window && !old)
        vc->viewDidEnterWindow();
    if (vc && !window && old)
        vc->viewDidLeaveWindow();
    // The old window is told last, after the whole subtree and the controller have left it.
    if (!window && old)
        old->viewDidLeave(this);
}

// MARK: layout

void View::setNeedsLayout() {
    // Also requests a redraw, so the window schedules a pass that can lay out.
    needsLayout_ = true;
    setNeedsDisplay();
}

void View::layoutIfNeeded() {
    // Constraint changes anywhere in the tree may move this subtree; solving starts at the root.
    std::shared_ptr<View> root = shared_from_this();
    while (auto up = root->superview())
        root = up;
    solveConstraints(*root);
    layoutSubtree();
}

void View::layoutSubtree() {
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a setNeedsLayout made inside it stays set for a later
        // pass.
        needsLayout_ = false;
        auto vc = viewController_.lock();
        if (vc)
            vc->viewWillLayoutSubviews();
        layoutSubviews();
        if (vc)
            vc->viewDidLayoutSubviews();
    }
    // A copy, as layoutSubviews in a child may change this list.
    auto children = subviews_;
    for (auto& s : children)
        s->layoutSubtree();
}

void View::layoutSubviews() {
    // The base solves constraints for the whole tree from the root; overrides that skip it lose
    // constraint results.
    std::shared_ptr<View> root = shared_from_this();
    while (auto up = root->superview())
        root = up;
    solveConstraints(*root);
}

void View::invalidateIntrinsicContentSize() {
    // Raw pointers: this also runs from subclass constructors, before any shared_ptr owns the view.
    View* root = this;
    while (auto up = root->superview_.lock())
        root = up.get();
    root->setNeedsLayout();
    if (auto s = superview())
        s->setNeedsLayout();
}

void View::solveConstraints(View& root) {
    // One engine per root view.
    LayoutEngine::forRoot(&root).layoutIfNeeded(&root);
}

Rect View::layoutFrame() const {
    // Ignores the transform. Example: center (60, 45), size 100 x 50, anchor 0.5 gives {10, 20,
    // 100, 50}.
    return {center_.x - bounds_.size.width * anchorPoint_.x, center_.y - bounds_.size.height * anchorPoint_.y,
            bounds_.size.width, bounds_.size.height};
}

void View::applyLayoutFrame(const Rect& frame) {
    setFrame(frame);
}

void View::layoutEngineNeedsLayout() {
    setNeedsLayout();
}

Size View::sizeThatFits(Size) const {
    // Per axis, the intrinsic size if there is one, else the current size; the proposed size is
    // not used.
    Size intrinsic = intrinsicContentSize();
    return {intrinsic.width == noIntrinsicMetric ? bounds_.size.width : intrinsic.width,
            intrinsic.height == noIntrinsicMetric ? bounds_.size.height : intrinsic.height};
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    // Keeps the current frame origin and changes only the size.
    setFrame({f.origin, s});
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool value) {
    translatesAutoresizingMask_ = value;
}

EdgeInsets View::safeAreaInsets() const {
    // Always zero insets.
    return {};
}

void View::setNeedsDisplay() {
    // A view outside any window requests no redraw.
    if (window_)
        window_->setNeedsRedraw();
}

void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_)
        return;
    double dw = bounds_.size.width - oldSize.width, dh = bounds_.size.height - oldSize.height;
    for (auto& s : subviews_) {
        unsigned m = s->autoresizingMask_;
        // Subviews without a mask, or not translating it into constraints, keep their frames.
        if (m == AutoresizingMask::none || !s->translatesAutoresizingMask_)
            continue;
        Rect f = s->frame();
        // Spreads the change over the flexible parts in proportion to their current lengths, or
        // equally when those lengths add up to zero. Example: old width 300, subview x 50, width
        // 200, right margin 50, flexible width and right margin, new width 400: delta 100, total
        // 250, width gains 80 to 280, x stays 50 and the margin takes the remaining 20.
        auto distribute = [](double delta, bool flexA, bool flexSize, bool flexB, double a, double size,
                             double b, double& outA, double& outSize) {
            double total = (flexA ? a : 0) + (flexSize ? size : 0) + (flexB ? b : 0);
            int count = int(flexA) + int(flexSize) + int(flexB);
            auto share = [&](bool flex, double part) {
                if (!flex)
                    return 0.0;
                // Only flexible parts reach the division, so count is at least one there.
                return total > 0 ? delta * part / total : delta / count;
            };
            outA = a + share(flexA, a);
            outSize = size + share(flexSize, size);
        };
        double x, w, y, h;
        distribute(dw, m & AutoresizingMask::flexibleLeftMargin, m & AutoresizingMask::flexibleWidth,
                   m & AutoresizingMask::flexibleRightMargin, f.origin.x, f.size.width,
                   oldSize.width - f.origin.x - f.size.width, x, w);
        distribute(dh, m & AutoresizingMask::flexibleTopMargin, m & AutoresizingMask::flexibleHeight,
                   m & AutoresizingMask::flexibleBottomMargin, f.origin.y, f.size.height,
                   oldSize.height - f.origin.y - f.size.height, y, h);
        s->setFrame({x, y, w, h});
    }
}

// MARK: animation

void View::willChangeAnimatable(AnimatableKey key, const AnimatableValue& oldValue,
                                const AnimatableValue& newValue) {
    // The animation system keys properties by int.
    AnimationSystem::shared().propertyWillChange(*this, static_cast<int>(key), oldValue, newValue);
}

std::optional<AnimatableValue> View::animatedValue(AnimatableKey key) const {
    auto it = animations_.find(key);
    if (it == animations_.end())
        return std::nullopt;
    // Sampled at the shared clock's current time; no running animation for the key gives nullopt.
    return it->second->valueAt(AnimationSystem::shared().now());
}

Point View::presentationCenter() const {
    return presentationValue(AnimatableKey::center, center_);
}
Rect View::presentationBounds() const {
    return presentationValue(AnimatableKey::bounds, bounds_);
}
AffineTransform View::presentationTransform() const {
    return presentationValue(AnimatableKey::transform, transform_);
}
double View::presentationAlpha() const {
    return presentationValue(AnimatableKey::alpha, alpha_);
}
std::optional<Color> View::presentationBackgroundColor() const {
    if (auto v = animatedValue(AnimatableKey::backgroundColor))
        return std::get<Color>(*v);
    return backgroundColor_;
}
double View::presentationCornerRadius() const {
    return presentationValue(AnimatableKey::cornerRadius, cornerRadius_);
}
double View::presentationBorderWidth() const {
    return presentationValue(AnimatableKey::borderWidth, borderWidth_);
}
Color View::presentationBorderColor() const {
    return presentationValue(AnimatableKey::borderColor, borderColor_);
}
double View::presentationShadowOpacity() const {
    return presentationValue(AnimatableKey::shadowOpacity, shadowOpacity_);
}

void View::removeAllAnimations() {
    // Moved out first so completions run with this view's animations already gone; clear() leaves
    // the moved-from map in a known empty state.
    auto animations = std::move(animations_);
    animations_.clear();
    if (!animations.empty())
        setNeedsDisplay();
    for (auto& [key, animation] : animations)
        AnimationSystem::shared().completeGroup(animation->group, false);
}

void View::animate(double duration, std::function<void()> changes, std::function<void(bool)> completion) {
    // Zero delay and default options.
    animate(duration, 0, AnimationOptions{}, std::move(changes), std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, std::function<void()> changes,
                   std::function<void(bool)> completion) {
    AnimationTiming timing;
    timing.duration = duration;
    // Curve animation; the spring overload below does not read options.curve().
    timing.curve = options.curve();
    AnimationSystem::shared().run(timing, delay, options, changes, std::move(completion));
}

void View::animate(double duration, double delay, double springDamping, double initialSpringVelocity,
                   AnimationOptions options, std::function<void()> changes,
                   std::function<void(bool)> completion) {
    AnimationTiming timing;
    timing.duration = duration;
    timing.spring = true;
    timing.dampingRatio = springDamping;
    timing.initialVelocity = initialSpringVelocity;
    AnimationSystem::shared().run(timing, delay, options, changes, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    // Global: affects every view, not only this one.
    AnimationSystem::shared().runWithoutAnimation(changes);
}

void View::setAnimationsEnabled(bool enabled) {
    AnimationSystem::shared().setAnimationsEnabled(enabled);
}

bool View::areAnimationsEnabled() {
    return AnimationSystem::shared().animationsEnabled();
}

} // namespace quorbel::ui
