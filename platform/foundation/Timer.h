#pragma once

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>

namespace quorbel::foundation {

class RunLoop;

// A one-shot or repeating timer on the main run loop. The run loop holds a scheduled timer (and so what its
// block captured) until it is invalidated; a one-shot timer invalidates itself after firing. Main thread
// only.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    // Makes a timer and schedules it on the main run loop, first firing `interval` seconds from now.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
    // Makes a timer that is not scheduled yet; add it with RunLoop::addTimer.
    static std::shared_ptr<Timer> make(double interval, bool repeats, Block block);

    // Runs the block now; a one-shot timer is then invalidated. Does nothing on an invalid timer.
    void fire();
    // Stops the timer for good and releases its block.
    void invalidate();
    bool isValid() const;
    bool repeats() const { return repeats_; }
    double timeInterval() const { return interval_; }
    ClockTime fireTime() const { return fireTime_; }

    Timer(double interval, bool repeats, Block block);

private:
    friend class RunLoop;
    double interval_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    ClockTime fireTime_{0};
};

} // namespace quorbel::foundation
