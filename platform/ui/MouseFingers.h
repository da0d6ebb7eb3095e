#pragma once

#include <vector>

#include "platform/ui/TouchDispatcher.h"

namespace quorbel::ui {

// Fingers played with a mouse: the left button is one finger; the right button puts two fingers either side
// of the press point and dragging right spreads them (pinch out), left brings them together; shift with the
// left button turns two fingers about the press point, clockwise as the mouse goes right.
class MouseFingers {
public:
    enum class Button { left, right };
    static constexpr long kFirstFinger = 1;
    static constexpr long kSecondFinger = 2;
    // Distance of each finger from the press point, and drag distance per radian (or per e-fold of spread).
    static constexpr double kRadius = 50;
    static constexpr double kPointsPerUnit = 100;

    // Empty while another button is held.
    std::vector<TouchInput> press(Button button, bool shift, Point at);
    std::vector<TouchInput> drag(Point at);
    std::vector<TouchInput> release(Point at);
    bool isDown() const { return mode_ != Mode::none; }

private:
    enum class Mode { none, finger, pinch, rotate };
    std::vector<TouchInput> fingers(TouchPhase phase, Point at) const;
    Mode mode_ = Mode::none;
    Point anchor_;
};

} // namespace quorbel::ui
