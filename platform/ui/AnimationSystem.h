#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/AnimationTypes.h"

namespace quorbel::foundation {
class DisplayLink;
}

namespace quorbel::ui {

class View;

// Completion bookkeeping for one animate call: it completes when its time is over, or at once (not finished)
// when its animations are removed.
struct AnimationGroup {
    std::function<void(bool)> completion;
    double endTime = 0;
    bool completed = false;
};

struct ViewAnimation {
    AnimatableValue from;
    AnimatableValue to;
    double beginTime = 0; // after the delay
    AnimationTiming timing;
    std::shared_ptr<AnimationGroup> group;
    // Without the allowUserInteraction option, touches pass by the view while it animates.
    bool allowsUserInteraction = false;

    double progressAt(double now) const;
    AnimatableValue valueAt(double now) const;
    bool isOverAt(double now) const { return now >= beginTime + timing.duration; }
};

// The open animate blocks and the running groups. Time is the main run loop's clock, so tests move
// animations with a virtual clock. Main thread only.
class AnimationSystem {
public:
    static AnimationSystem& shared();

    double now() const;
    bool animationsEnabled() const { return enabled_; }
    void setAnimationsEnabled(bool enabled) { enabled_ = enabled; }

    void run(const AnimationTiming& timing, double delay, AnimationOptions options,
             const std::function<void()>& changes, std::function<void(bool)> completion);
    void runWithoutAnimation(const std::function<void()>& changes);

    // Called by views before an animatable property changes.
    void propertyWillChange(View& view, int key, const AnimatableValue& oldValue,
                            const AnimatableValue& newValue);
    // Removes finished animations and calls the completions that are due. The display link calls it each
    // frame.
    void tick();
    bool hasRunningAnimations() const;
    // Completes every group with finished = false and drops all animations (for tests sharing a process).
    void resetForTesting();

private:
    struct Transaction {
        bool animate = false;
        AnimationTiming timing;
        double delay = 0;
        AnimationOptions options;
        std::shared_ptr<AnimationGroup> group;
    };
    void ensureTicking();
    void completeGroup(const std::shared_ptr<AnimationGroup>& group, bool finished);
    friend class View;

    bool enabled_ = true;
    std::vector<Transaction> open_;
    std::vector<std::shared_ptr<AnimationGroup>> groups_;
    std::vector<std::weak_ptr<View>> animating_;
    std::shared_ptr<foundation::DisplayLink> link_;
};

} // namespace quorbel::ui
