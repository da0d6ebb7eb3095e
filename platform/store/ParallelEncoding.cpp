#include "platform/store/ParallelEncoding.h"

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quorbel::store {

namespace {
void encode(EncodingJob& job) {
    job.result = encodeTransformableChecked(job.attribute(), job.value);
}

// Jobs handed out one at a time to whichever thread asks next.
struct SharedJobs {
    std::vector<EncodingJob>* jobs;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable condition;
    std::size_t finished = 0;

    SharedJobs(std::vector<EncodingJob>& jobs) : jobs(&jobs), count(jobs.size()) {}

    // Encodes jobs until none is left. A helper that starts after the caller has finished them all (or has
    // gone) finds none and touches nothing.
    void work() {
        for (auto i = next++; i < count; i = next++) {
            encode((*jobs)[i]);
            std::lock_guard lock(mutex);
            if (++finished == count) {
                condition.notify_all();
            }
        }
    }
};
} // namespace

void encodeInParallel(std::vector<EncodingJob>& jobs) {
    if (jobs.empty()) {
        return;
    }
    auto shared = std::make_shared<SharedJobs>(jobs);
    auto queue = foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated);
    for (std::size_t i = 1; i < jobs.size(); ++i) {
        queue->async([shared] { shared->work(); });
    }
    // The calling thread takes jobs too, so all of them get done even when every worker is busy elsewhere.
    shared->work();
    std::unique_lock lock(shared->mutex);
    shared->condition.wait(lock, [&] { return shared->finished == shared->count; });
}

void encodeInBackground(std::vector<EncodingJob> jobs, std::function<void(std::vector<EncodingJob>)> done) {
    auto shared = std::make_shared<std::vector<EncodingJob>>(std::move(jobs));
    foundation::DispatchGroup group;
    auto queue = foundation::DispatchQueue::global(foundation::DispatchQoS::userInitiated);
    for (auto& job : *shared) {
        // The vector is never resized after this point, so each task's reference stays valid.
        group.async(queue, [shared, &job] { encode(job); });
    }
    group.notify(foundation::DispatchQueue::main(),
                 [shared, done = std::move(done)] { done(std::move(*shared)); });
}

} // namespace quorbel::store
