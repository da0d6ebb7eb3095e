#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace quorbel::ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase : int { began = 0, moved = 1, stationary = 2, ended = 3, cancelled = 4 };

// One finger (or the mouse) from touch-down to lift. Locations are kept in window coordinates and converted
// on request, so they follow the views' current transforms.
class Touch {
public:
    Touch(long identifier, Point windowLocation, double timestamp)
        : identifier_(identifier), location_(windowLocation), previousLocation_(windowLocation),
          timestamp_(timestamp) {}

    long identifier() const { return identifier_; }
    TouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    // Pressed with Shift held: a click that extends a selection rather than starting one.
    bool withShift() const { return withShift_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    Window* window() const { return window_; }

    // nullptr means window coordinates.
    Point location(const View* in) const;
    Point previousLocation(const View* in) const;
    Point locationInWindow() const { return location_; }

    const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

private:
    friend class TouchDispatcher;
    long identifier_;
    Point location_;
    Point previousLocation_;
    double timestamp_;
    TouchPhase phase_ = TouchPhase::began;
    int tapCount_ = 1;
    bool withShift_ = false;
    std::weak_ptr<View> view_;
    Window* window_ = nullptr;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
    // Set once a recogniser has cancelled the touch for its view: the view hears nothing more of it.
    bool cancelledForView_ = false;
    // touchesBegan held back for the view by a recogniser with delaysTouchesBegan.
    bool beganDelivered_ = false;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

// The touches of one input event together with every touch currently down.
struct Event {
    double timestamp = 0;
    TouchSet allTouches;
};

// The base of views and view controllers: touch handling passed up the responder chain unless overridden.
class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const Event& event) {
        if (auto* next = nextResponder())
            next->touchesBegan(touches, event);
    }
    virtual void touchesMoved(const TouchSet& touches, const Event& event) {
        if (auto* next = nextResponder())
            next->touchesMoved(touches, event);
    }
    virtual void touchesEnded(const TouchSet& touches, const Event& event) {
        if (auto* next = nextResponder())
            next->touchesEnded(touches, event);
    }
    virtual void touchesCancelled(const TouchSet& touches, const Event& event) {
        if (auto* next = nextResponder())
            next->touchesCancelled(touches, event);
    }
};

} // namespace quorbel::ui
