#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorbel::foundation {

// Tracks a set of tasks; notify/wait fire when the count of entered-but-not-left tasks drops to zero.
class DispatchGroup {
public:
    DispatchGroup();

    void enter();
    // Leaving more often than entering is a programming error (aborts).
    void leave();
    // Runs `work` on `queue` once the group is empty (at once when it is empty now).
    void notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> work);
    void wait();
    DispatchTimeoutResult wait(Duration timeout);
    // Runs `work` on `queue` as a member of this group.
    void async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> work);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace quorbel::foundation
