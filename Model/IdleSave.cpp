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

IdleSave::IdleSave(double interval, std::function<bool()> touchesDown, std::function<void()> save)
    : interval_(interval), touchesDown_(std::move(touchesDown)), save_(std::move(save)) {}

IdleSave::~IdleSave() {
    cancel();
}

void IdleSave::noteEdit() {
    restStart_ = now();
    if (isArmed()) {
        return;
    }
    // The timer holds this object's address; the destructor invalidates it.
    timer_ = Timer::scheduledTimer(touchCheckInterval, true, [this](Timer&) { check(); });
}

bool IdleSave::isArmed() const {
    return timer_ && timer_->isValid();
}

void IdleSave::cancel() {
    if (auto timer = std::move(timer_)) {
        timer->invalidate();
    }
}

void IdleSave::check() {
    if (touchesDown_ && touchesDown_()) {
        restStart_ = now();
        return;
    }
    if (now() - restStart_ < interval_) {
        return;
    }
    // Disarmed first: the save decides whether it needs another one.
    cancel();
    if (save_) {
        save_();
    }
}
