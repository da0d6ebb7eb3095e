/*
 * Counts the tasks that have entered a group but not yet left it, in a State shared by the group
 * and by the tasks its async starts. enter raises the count. leave and each finished async task
 * lower it through leaveGroup, and reaching zero wakes the waiters and hands the queued notify
 * callbacks to their queues. The callbacks are posted after the mutex is released.
 */
#include "platform/foundation/DispatchGroup.h"

#include <cstdio>
#include <cstdlib>

namespace quorbel::foundation {

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable condition;
    long count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> notifications;
};

namespace {

void leaveGroup(DispatchGroup::State& state) {
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> ready;
    {
        std::lock_guard lock(state.mutex);
        if (state.count <= 0) {
            std::fprintf(stderr, "DispatchGroup: leave() without a matching enter()\n");
            std::abort();
        }
        if (--state.count == 0) {
            // Only the step down to zero takes the notifications. A later enter and leave collect
            // a fresh list.
            ready.swap(state.notifications);
        }
        state.condition.notify_all();
    }
    for (auto& [queue, work] : ready) {
        queue->async(std::move(work));
    }
}

} // namespace

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() {
    leaveGroup(*state_);
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        // The check and the push happen under the same lock, so a last leave on another thread
        // can't run between them and miss this notification.
        if (state_->count > 0) {
            state_->notifications.emplace_back(queue, std::move(work));
            return;
        }
    }
    queue->async(std::move(work));
}

void DispatchGroup::wait() {
    std::unique_lock lock(state_->mutex);
    state_->condition.wait(lock, [this] { return state_->count == 0; });
}

DispatchTimeoutResult DispatchGroup::wait(Duration timeout) {
    std::unique_lock lock(state_->mutex);
    bool empty = state_->condition.wait_for(lock, timeout, [this] { return state_->count == 0; });
    return empty ? DispatchTimeoutResult::success : DispatchTimeoutResult::timedOut;
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> work) {
    enter();
    // The task holds the group's state, not the group: the group object may be gone when it finishes.
    queue->async([state = state_, work = std::move(work)] {
        work();
        leaveGroup(*state);
    });
}

} // namespace quorbel::foundation
