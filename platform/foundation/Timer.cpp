/*
 * Holds a timer's block and runs it on fire, and invalidates a one-shot timer after one run;
 * scheduledTimer also adds the timer to the main run loop.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/RunLoop.h"

namespace quorbel::foundation {

// A negative interval is clamped to 0.
Timer::Timer(double interval, bool repeats, Block block)
    : interval_(interval < 0 ? 0 : interval), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Block block) {
    return std::make_shared<Timer>(interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    auto timer = make(interval, repeats, std::move(block));
    RunLoop::main().addTimer(timer);
    return timer;
}

void Timer::fire() {
    if (!valid_) {
        return;
    }
    // The block may invalidate the timer (releasing block_) or drop the last owner of the timer.
    auto self = weak_from_this().lock();
    // The local copy keeps the block alive while it runs, even if it invalidates the timer.
    Block block = block_;
    if (block) {
        block(*this);
    }
    if (!repeats_) {
        invalidate();
    }
}

void Timer::invalidate() {
    valid_ = false;
    // Moving into a local leaves block_ empty before the captured objects are destroyed when this
    // call returns.
    Block released = std::move(block_);
    block_ = nullptr;
}

bool Timer::isValid() const {
    return valid_;
}

} // namespace quorbel::foundation
