#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace quorbel::ui {

// A control's state bits; normal is the empty set. Raw values as the phone toolkit's.
struct ControlState {
    static constexpr unsigned normal = 0;
    static constexpr unsigned highlighted = 1u << 0;
    static constexpr unsigned disabled = 1u << 1;
    static constexpr unsigned selected = 1u << 2;
    static constexpr unsigned focused = 1u << 3;
};

// Events a control sends to its targets. Raw values as the phone toolkit's.
struct ControlEvent {
    static constexpr unsigned touchDown = 1u << 0;
    static constexpr unsigned touchDownRepeat = 1u << 1;
    static constexpr unsigned touchDragInside = 1u << 2;
    static constexpr unsigned touchDragOutside = 1u << 3;
    static constexpr unsigned touchDragEnter = 1u << 4;
    static constexpr unsigned touchDragExit = 1u << 5;
    static constexpr unsigned touchUpInside = 1u << 6;
    static constexpr unsigned touchUpOutside = 1u << 7;
    static constexpr unsigned touchCancel = 1u << 8;
    static constexpr unsigned valueChanged = 1u << 12;
    static constexpr unsigned primaryActionTriggered = 1u << 13;
    static constexpr unsigned editingDidBegin = 1u << 16;
    static constexpr unsigned editingChanged = 1u << 17;
    static constexpr unsigned editingDidEnd = 1u << 18;
    static constexpr unsigned editingDidEndOnExit = 1u << 19;
    static constexpr unsigned allTouchEvents = 0x00000FFFu;
    static constexpr unsigned allEditingEvents = 0x000F0000u;
    static constexpr unsigned allEvents = 0xFFFFFFFFu;
};

// A view that turns touches into target-action events and keeps the highlighted, selected and enabled
// states. A finger that went down inside stays "inside" until it wanders further than kTouchSlop from the
// bounds, as the phone toolkit lets it.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    static constexpr double kTouchSlop = 70;

    explicit Control(Rect frame = {});

    // Target-action. Returns a token for removeTarget. The member-function form holds the target weakly, so a
    // control never keeps its target alive (the toolkit's rule).
    std::uint64_t addTarget(Action action, unsigned events);
    template <typename T, typename Sender = Control>
    std::uint64_t addTarget(const std::shared_ptr<T>& target, void (T::*method)(Sender&), unsigned events) {
        std::weak_ptr<T> weak = target;
        return addTarget(
            [weak, method](Control& sender) {
                auto strong = weak.lock();
                if (!strong)
                    return;
                if (auto* typed = dynamic_cast<Sender*>(&sender))
                    ((*strong).*method)(*typed);
            },
            events);
    }
    void removeTarget(std::uint64_t token);
    void removeAllTargets() { targets_.clear(); }
    // Events with at least one target.
    unsigned allControlEvents() const;
    // Calls every action registered for any of `events`, in registration order.
    virtual void sendActions(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    // An enabled control with a target for a tap takes single taps from its ancestors' recognisers; the
    // controls whose own action is a tap take them whenever they are enabled.
    bool ownsSingleTap() const override;

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Tracking steps for subclasses; return false to stop tracking the touch.
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Called after any of the three states changed, so subclasses can restyle.
    virtual void stateDidChange() {}
    bool isInsideWithSlop(Point local) const;

private:
    struct Target {
        std::uint64_t token;
        unsigned events;
        Action action;
    };
    std::shared_ptr<Touch> findTrackedTouch(const TouchSet& touches) const;
    void finishTracking();

    std::vector<Target> targets_;
    std::uint64_t nextToken_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    long trackedTouch_ = -1;
};

} // namespace quorbel::ui
