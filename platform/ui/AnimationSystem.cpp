/*
 * Drives view property animations on the main run loop. run pushes a transaction while its change
 * block runs; views report each animatable change through propertyWillChange, which records a
 * ViewAnimation tied to the innermost open transaction's group. A display link then calls tick
 * each frame, which drops animations that are over, fires group completions once their end time
 * passes, and stops the link when nothing remains.
 */
#include "platform/ui/AnimationSystem.h"

#include <algorithm>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace quorbel::ui {

double ViewAnimation::progressAt(double now) const {
    return timing.progress(now - beginTime);
}

AnimatableValue ViewAnimation::valueAt(double now) const {
    return interpolate(from, to, progressAt(now));
}

AnimationSystem& AnimationSystem::shared() {
    static AnimationSystem system;
    return system;
}

double AnimationSystem::now() const {
    return foundation::toSeconds(foundation::RunLoop::main().now());
}

void AnimationSystem::run(const AnimationTiming& timing, double delay, AnimationOptions options,
                          const std::function<void()>& changes, std::function<void(bool)> completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    // Animations turned off, or zero duration with zero delay, skip animating and the group ends
    // now.
    bool animate = enabled_ && (timing.duration > 0 || delay > 0);
    group->endTime = animate ? now() + delay + timing.duration : now();
    // The transaction is on the stack only while changes runs; a nested call pushes above it and
    // the innermost one decides.
    open_.push_back({animate, timing, delay, options, group});
    if (changes)
        changes();
    open_.pop_back();
    groups_.push_back(group);
    if (!animate) {
        // Without animation the changes are already in place; the completion still comes, on the next turn,
        // as the toolkit does it.
        foundation::RunLoop::main().enqueue([this, group] { completeGroup(group, true); });
        return;
    }
    ensureTicking();
}

void AnimationSystem::runWithoutAnimation(const std::function<void()>& changes) {
    open_.push_back({false, {}, 0, {}, nullptr});
    if (changes)
        changes();
    open_.pop_back();
}

void AnimationSystem::propertyWillChange(View& view, int key, const AnimatableValue& oldValue,
                                         const AnimatableValue& newValue) {
    auto k = static_cast<AnimatableKey>(key);
    double t = now();
    auto existing = view.animations_.find(k);
    // Outside any block, or inside a non-animating one, a change cancels any running animation on
    // that property, so the new value shows at once.
    if (open_.empty() || !open_.back().animate) {
        if (existing != view.animations_.end())
            view.animations_.erase(existing);
        return;
    }
    // A no-op change starts nothing, but one made while an animation runs still retargets it.
    if (oldValue == newValue && existing == view.animations_.end())
        return;
    const Transaction& tx = open_.back();
    auto animation = std::make_shared<ViewAnimation>();
    // An animation already running on the property continues from where it is on screen now.
    animation->from = existing != view.animations_.end() ? existing->second->valueAt(t) : oldValue;
    animation->to = newValue;
    animation->beginTime = t + tx.delay;
    animation->timing = tx.timing;
    animation->group = tx.group;
    animation->allowsUserInteraction = tx.options.has(AnimationOptions::allowUserInteraction);
    view.animations_[k] = animation;
    // A view may be listed more than once here; tick keeps each live view once.
    animating_.push_back(view.weak_from_this());
}

void AnimationSystem::ensureTicking() {
    if (link_ && link_->isValid())
        return;
    // An invalidated link is replaced, not reused.
    link_ = foundation::DisplayLink::make([this](foundation::DisplayLink&) { tick(); });
    link_->addToMainRunLoop();
}

bool AnimationSystem::hasRunningAnimations() const {
    return std::any_of(groups_.begin(), groups_.end(), [](const auto& g) { return !g->completed; });
}

void AnimationSystem::tick() {
    double t = now();
    std::vector<std::weak_ptr<View>> still;
    for (auto& weak : animating_) {
        auto view = weak.lock();
        if (!view)
            continue;
        // An animation that ends leaves the view at its model values: a frame must show them.
        if (std::erase_if(view->animations_, [t](const auto& entry) { return entry.second->isOverAt(t); }))
            view->setNeedsDisplay();
        if (!view->animations_.empty() &&
            std::none_of(still.begin(), still.end(), [&](const auto& w) { return w.lock() == view; })) {
            still.push_back(view);
        }
    }
    animating_ = std::move(still);
    // Iterates a copy because a completion may call run and append to groups_.
    auto due = groups_;
    for (auto& group : due) {
        if (!group->completed && t >= group->endTime)
            completeGroup(group, true);
    }
    std::erase_if(groups_, [](const auto& g) { return g->completed; });
    // The link runs only while something is pending; after the last group completes and no view
    // animates, it is invalidated and dropped.
    if (groups_.empty() && animating_.empty() && link_) {
        link_->invalidate();
        link_.reset();
    }
}

void AnimationSystem::completeGroup(const std::shared_ptr<AnimationGroup>& group, bool finished) {
    if (group->completed)
        return;
    group->completed = true;
    // Moving the completion out before calling it means a reentrant completeGroup does nothing
    // more and the captured state is released.
    if (auto completion = std::move(group->completion))
        completion(finished);
}

void AnimationSystem::resetForTesting() {
    // Iterates a copy since completions may call back into the system; each pending completion
    // receives false.
    auto groups = groups_;
    for (auto& g : groups)
        completeGroup(g, false);
    groups_.clear();
    for (auto& weak : animating_) {
        if (auto v = weak.lock())
            v->animations_.clear();
    }
    animating_.clear();
    open_.clear();
    enabled_ = true;
    if (link_)
        link_->invalidate();
    link_.reset();
}

} // namespace quorbel::ui
