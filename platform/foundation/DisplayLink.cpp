#include "platform/foundation/DisplayLink.h"

#include "platform/foundation/RunLoop.h"

namespace quorbel::foundation {

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {}

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback) {
    return std::make_shared<DisplayLink>(std::move(callback));
}

void DisplayLink::addToRunLoop(RunLoop& runLoop) {
    runLoop.addDisplayLink(shared_from_this());
}

void DisplayLink::addToMainRunLoop() {
    addToRunLoop(RunLoop::main());
}

void DisplayLink::invalidate() {
    valid_ = false;
    Callback released = std::move(callback_);
    callback_ = nullptr;
}

void DisplayLink::setPaused(bool paused) {
    if (paused_ && !paused) {
        // Resume at the next turn instead of catching up on the frames missed while paused.
        scheduled_ = false;
    }
    paused_ = paused;
}

} // namespace quorbel::foundation
