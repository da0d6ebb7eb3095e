/*
 * While edits are unstored, a repeating timer polls every touchCheckInterval seconds. Each tick
 * either restarts the rest (a touch is down), waits, or disarms and calls the save.
 */
#include "Model/IdleSave.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

using quorbel::foundation::RunLoop;
using quorbel::foundation::Timer;
using quorbel::foundation::toSeconds;

namespace {

double now() {
    return toSeconds(RunLoop::main().now());
}

} // namespace

IdleSave::IdleSave(double interval, double longestWait, std::function<bool()> touchesDown,
                   std::function<void()> save)
    : interval_(interval), longestWait_(longestWait), touchesDown_(std::move(touchesDown)),
      save_(std::move(save)) {}

IdleSave::~IdleSave() {
    disarm();
}

void IdleSave::noteEdit() {
    // Every edit restarts the rest. Only the first edit since the last store sets the start of the
    // longest wait.
    restStart_ = now();
    if (!firstUnstoredEdit_) {
        firstUnstoredEdit_ = restStart_;
    }
    if (isArmed()) {
        return;
    }
    // The timer holds this object's address; the destructor invalidates it.
    timer_ = Timer::scheduledTimer(touchCheckInterval, true, [this](Timer&) { check(); });
}

void IdleSave::retryAfterRest() {
    // Clearing the start makes the longest wait count from now. Otherwise a save that keeps
    // failing would be overdue and retried on every tick.
    firstUnstoredEdit_.reset();
    noteEdit();
}

bool IdleSave::isArmed() const {
    return timer_ && timer_->isValid();
}

bool IdleSave::isOverdue() const {
    return firstUnstoredEdit_ && now() - *firstUnstoredEdit_ >= longestWait_;
}

void IdleSave::cancel() {
    firstUnstoredEdit_.reset();
    disarm();
}

void IdleSave::disarm() {
    // Moving the timer out leaves timer_ empty, so isArmed reports false afterwards.
    if (auto timer = std::move(timer_)) {
        timer->invalidate();
    }
}

void IdleSave::check() {
    if (touchesDown_ && touchesDown_()) {
        restStart_ = now();
        return;
    }
    // Example: interval 10, last edit at t=100, no touch down. Ticks before t=110 return, and the
    // first tick at or after t=110 saves.
    if (now() - restStart_ < interval_ && !isOverdue()) {
        return;
    }
    // Disarmed first: the save decides whether it needs another one.
    disarm();
    if (save_) {
        save_();
    }
}
