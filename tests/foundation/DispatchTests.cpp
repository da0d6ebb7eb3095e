/*
 * Tests the dispatch layer. Serial queues run tasks one at a time and in order, and queues report
 * whether the caller runs on them. A nested sync onto the same serial queue ends the process with
 * a message. The tests also cover delayed work, semaphore counts and timeouts, group notification
 * on the main queue, a global pool under tasks that block on each other, and sync returning values
 * and rethrowing. Separate tests check that the shared queues take work during static teardown and
 * that a forked child still runs global and delayed work. The fixture resets the main run loop
 * before and after each test so main-queue work doesn't carry over.
 */
#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorbel::foundation;
using namespace std::chrono_literals;

namespace {

constexpr double generousTimeout = 30.0; // only ever reached when something is broken

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().resetForTesting(); }
    void TearDown() override { RunLoop::main().resetForTesting(); }
};

TEST_F(DispatchTest, SerialQueueRunsTasksOneAtATimeInOrderAndSyncSeesEveryEarlierTask) {
    auto queue = DispatchQueue::makeSerial("mediaInputQueue", DispatchQoS::utility);
    EXPECT_EQ(queue->label(), "mediaInputQueue");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    for (int i = 0; i < 500; ++i) {
        queue->async([&, i] {
            // fetch_add returns the old count, so a nonzero value means another task was running
            // at the same moment.
            if (running.fetch_add(1) != 0) {
                ++overlaps;
            }
            // order has no lock. Only the queue running one task at a time orders these writes.
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    // The sync task is queued after all 500 async tasks, so it sees the full vector.
    auto seen = queue->sync([&] { return order.size(); });
    EXPECT_EQ(seen, 500u);
    EXPECT_EQ(overlaps.load(), 0);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(order[i], i);
    }
}

TEST_F(DispatchTest, QueuesKnowWhetherTheCallerRunsOnThem) {
    auto queue = DispatchQueue::makeSerial("labelled");
    EXPECT_TRUE(DispatchQueue::isMainThread());
    EXPECT_TRUE(DispatchQueue::main()->isCurrent());
    EXPECT_FALSE(queue->isCurrent());
    // Inside sync the task runs off the main thread, yet isCurrent and currentLabel still report
    // the queue.
    auto [onQueue, label, mainThread] = queue->sync([&] {
        return std::tuple(queue->isCurrent(), DispatchQueue::currentLabel(), DispatchQueue::isMainThread());
    });
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(label, "labelled");
    EXPECT_FALSE(mainThread);
}

TEST_F(DispatchTest, SyncOntoTheSerialQueueRunningTheCallerIsReportedNotHung) {
    // The threadsafe style re-runs the test binary for the death statement instead of forking a
    // process with live worker threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // worker threads of earlier tests are running
    // The inner sync targets the queue that is already running the outer task, so it must abort
    // with "would deadlock" rather than hang.
    EXPECT_DEATH(
        {
            auto queue = DispatchQueue::makeSerial("self");
            queue->sync([&] { queue->sync([] {}); });
        },
        "would deadlock");
}

TEST_F(DispatchTest, AsyncAfterOnAWorkerQueueWaitsAtLeastTheDelay) {
    DispatchSemaphore done;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration ranAfter{};
    DispatchQueue::global(DispatchQoS::utility)->asyncAfter(0.05, [&] {
        ranAfter = std::chrono::steady_clock::now() - start;
        done.signal();
    });
    ASSERT_EQ(done.wait(generousTimeout), DispatchTimeoutResult::success);
    // 50 ms is the 0.05 s delay. The task may run later than that, but never sooner.
    EXPECT_GE(ranAfter, 50ms);
}

TEST_F(DispatchTest, SemaphoreCountsSignalsAndTimesOut) {
    // The semaphore starts with two permits: two zero-timeout waits succeed, and the third times
    // out after 10 ms.
    DispatchSemaphore semaphore(2);
    EXPECT_EQ(semaphore.wait(0.0), DispatchTimeoutResult::success);
    EXPECT_EQ(semaphore.wait(0.0), DispatchTimeoutResult::success);
    EXPECT_EQ(semaphore.wait(0.01), DispatchTimeoutResult::timedOut);

    DispatchQueue::global()->async([&] { semaphore.signal(); });
    EXPECT_EQ(semaphore.wait(generousTimeout), DispatchTimeoutResult::success);

    // Two signals followed by one blocking wait leave one permit. The next zero-timeout wait takes
    // it, and the one after times out.
    semaphore.signal();
    semaphore.signal();
    semaphore.wait();
    EXPECT_EQ(semaphore.wait(0.0), DispatchTimeoutResult::success);
    EXPECT_EQ(semaphore.wait(0.0), DispatchTimeoutResult::timedOut);
}

TEST_F(DispatchTest, GroupNotifiesOnTheMainQueueAfterEveryMemberLeft) {
    DispatchGroup group;
    std::atomic<int> finished{0};
    int finishedWhenNotified = -1;
    bool notified = false;
    for (int i = 0; i < 16; ++i) {
        group.async(DispatchQueue::global(), [&] {
            std::this_thread::sleep_for(1ms);
            ++finished;
        });
    }
    // The manual enter keeps the group open, so wait(0ms) must time out and notify cannot fire
    // until leave.
    group.enter();
    group.notify(DispatchQueue::main(), [&] {
        finishedWhenNotified = finished.load();
        notified = true;
    });
    EXPECT_EQ(group.wait(0ms), DispatchTimeoutResult::timedOut);
    group.leave();
    ASSERT_EQ(group.wait(durationFromSeconds(generousTimeout)), DispatchTimeoutResult::success);
    // notify posts to the main queue, so the run loop has to be pumped before the callback runs.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return notified; }, generousTimeout));
    // All 16 members had finished before the notify callback ran.
    EXPECT_EQ(finishedWhenNotified, 16);
}

TEST_F(DispatchTest, GlobalPoolDoesNotStarveWhenTasksWaitForEachOther) {
    // Every task waits until all have started: a fixed pool of one thread per core would hang here.
    constexpr int tasks = 32;
    std::atomic<int> started{0};
    DispatchSemaphore allStarted;
    DispatchGroup group;
    for (int i = 0; i < tasks; ++i) {
        group.async(DispatchQueue::global(DispatchQoS::background), [&] {
            // The task that brings started up to 32 signals 32 permits, one for every task,
            // including itself.
            if (started.fetch_add(1) + 1 == tasks) {
                for (int j = 0; j < tasks; ++j) {
                    allStarted.signal();
                }
            }
            allStarted.wait();
        });
    }
    EXPECT_EQ(group.wait(durationFromSeconds(generousTimeout)), DispatchTimeoutResult::success);
}

TEST_F(DispatchTest, SyncReturnsValuesAndCarriesExceptionsBack) {
    auto queue = DispatchQueue::makeSerial("values");
    EXPECT_EQ(queue->sync([] { return std::string("cached"); }), "cached");
    // An exception thrown by the task is rethrown to the caller of sync.
    EXPECT_THROW(queue->sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_EQ(DispatchQueue::global()->sync([] { return 3; }), 3);
    EXPECT_EQ(queue->sync([] { return 4; }), 4) << "the queue keeps working after a throwing task";
}

} // namespace

namespace {

// GPU completion handlers and pool workers can post to the shared queues while the process tears down its
// static objects; the queues must still take the work then.
struct PostsWhileTheProcessEnds {
    ~PostsWhileTheProcessEnds() {
        DispatchQueue::main()->async([] {});
        DispatchQueue::global(DispatchQoS::utility)->async([] {});
    }
};

[[noreturn]] void exitAfterTheSharedQueuesWereMade() {
    // Made before the queues, so torn down after them.
    static PostsWhileTheProcessEnds poster;
    DispatchQueue::main();
    DispatchQueue::global(DispatchQoS::utility);
    // std::exit, unlike _exit, runs static destructors, and that is when poster's destructor posts
    // its work.
    std::exit(0);
}

} // namespace

TEST(DispatchQueueDeathTest, SharedQueuesTakeWorkPostedAfterStaticTeardown) {
    // EXPECT_EXIT runs the function in a child process. A crash during teardown would make the
    // exit code differ from 0.
    EXPECT_EXIT(exitAfterTheSharedQueuesWereMade(), ::testing::ExitedWithCode(0), "");
}

namespace {

// Waits up to `limit` for the child to end; kills it when it does not.
int childStatusWithin(pid_t child, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 10 ms.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Past the deadline the child is killed and then reaped, and -1 marks it as failed.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    // A child ended by a signal also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// A process forked (by a test or a crash probe) from one whose workers have run still gets its global and
// delayed work done, instead of waiting on the parent's workers, which do not exist in the child.
TEST(DispatchForkTest, AForkedChildRunsGlobalAndDelayedWork) {
    auto queue = DispatchQueue::global(DispatchQoS::userInitiated);
    // hardware_concurrency may report 0, hence the max with 1. With 8 hardware threads this gives
    // 4 * 8 + 8 = 40 tasks.
    const int tasks = 4 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 8;
    DispatchGroup warmUp;
    for (int i = 0; i < tasks; ++i) {
        warmUp.async(queue, [] { std::this_thread::sleep_for(1ms); });
    }
    DispatchSemaphore delayedRan(0);
    queue->asyncAfter(0.001, [&] { delayedRan.signal(); });
    ASSERT_EQ(warmUp.wait(std::chrono::seconds(30)), DispatchTimeoutResult::success);
    ASSERT_EQ(delayedRan.wait(generousTimeout), DispatchTimeoutResult::success);
    std::this_thread::sleep_for(50ms); // every worker idle, waiting for work

    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Only the thread that called fork exists in the child; the parent's pool workers are not
    // copied.
    if (child == 0) {
        std::atomic<int> ran{0};
        DispatchGroup group;
        for (int i = 0; i < tasks; ++i) {
            group.async(queue, [&] { ++ran; });
        }
        DispatchSemaphore childDelayedRan(0);
        queue->asyncAfter(0.001, [&] { childDelayedRan.signal(); });
        // The group and the delayed task each get up to 5 s, and every one of the tasks must have
        // run.
        bool allRan = group.wait(std::chrono::seconds(5)) == DispatchTimeoutResult::success && ran == tasks;
        bool delayed = childDelayedRan.wait(5.0) == DispatchTimeoutResult::success;
        // _exit ends the child with just the status code and skips static destructors and gtest's
        // exit handling.
        _exit(allRan && delayed ? 0 : 1);
    }
    // The parent waits up to 20 s and treats a hung or crashed child as failure.
    EXPECT_EQ(childStatusWithin(child, 20s), 0);
}
