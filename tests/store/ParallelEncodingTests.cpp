// Encoding a save's values side by side: the calling thread takes jobs too, and must still wait for the
// ones that workers took.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/store/ParallelEncoding.h"
#include "platform/store/ValueCodec.h"

namespace {

using namespace quorbel::store;
using namespace std::chrono_literals;

// Stores an int as one byte. The first two encodes meet: each waits until the other has started, so the
// calling thread holds one job and a worker the other. The worker's then holds on until the caller has
// returned, which a caller that waits for its workers never does; after two seconds it gives up waiting and
// ends, so a right caller is only slowed. A caller that does not wait returns within microseconds of its
// own job, long before that.
class MeetingCodec final : public ValueCodec {
public:
    explicit MeetingCodec(std::thread::id caller) : caller_(caller) {}

    std::optional<std::vector<std::uint8_t>> encode(const std::any& value) const override {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        met_ = changed_.wait_for(lock, 60s, [&] { return started_ >= 2; }) && met_;
        if (std::this_thread::get_id() != caller_) {
            changed_.wait_for(lock, 2s, [&] { return callerReturned_; });
            callerReturnedFirst_ = callerReturned_;
            workerDone_ = true;
            changed_.notify_all();
        }
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(std::any_cast<int>(value))};
    }
    std::any decode(std::span<const std::uint8_t>) const override { return {}; }
    bool isEqual(const std::any&, const std::any&) const override { return false; }

    void callerReturned() {
        std::lock_guard lock(mutex_);
        callerReturned_ = true;
        changed_.notify_all();
    }
    // Whether the worker's job ended within a minute; a caller that did not wait leaves it running.
    bool waitForWorker() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return workerDone_; });
    }
    bool met() const {
        std::lock_guard lock(mutex_);
        return met_;
    }
    bool callerReturnedFirst() const {
        std::lock_guard lock(mutex_);
        return callerReturnedFirst_;
    }

private:
    std::thread::id caller_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int started_ = 0;
    mutable bool met_ = true;
    mutable bool workerDone_ = false;
    mutable bool callerReturnedFirst_ = false;
    bool callerReturned_ = false;
};

TEST(ParallelEncoding, TheCallerReturnsOnlyOnceTheJobsAWorkerTookAreDone) {
    auto codec = std::make_shared<MeetingCodec>(std::this_thread::get_id());
    AttributeDescription level;
    level.name = "level";
    level.type = AttributeType::transformable;
    level.codec = codec;
    auto gauge = std::make_shared<const EntityDescription>("Gauge", "Gauge", nullptr, std::vector{level},
                                                           std::vector<RelationshipDescription>{});
    std::vector<EncodingJob> jobs(2);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].entity = gauge;
        jobs[i].value = std::any(static_cast<int>(i) + 1);
    }

    encodeInParallel(jobs);
    std::vector<std::optional<Bytes>> onReturn{jobs[0].result.encoded, jobs[1].result.encoded};
    codec->callerReturned();
    ASSERT_TRUE(codec->waitForWorker()) << "no worker took a job";

    EXPECT_TRUE(codec->met()) << "the caller and a worker did not each hold a job";
    EXPECT_FALSE(codec->callerReturnedFirst()) << "the caller returned while a worker still encoded";
    EXPECT_EQ(onReturn, (std::vector<std::optional<Bytes>>{Bytes{1}, Bytes{2}}));
}

} // namespace
