/*
 * Tests the main run loop on a virtual clock: which main-queue tasks, timers, delayed blocks and
 * display-link frames run in each turn, how missed deadlines collapse, stopping, end-of-turn
 * observers, the event pump, and posts from worker threads. Each test resets the loop and installs
 * a fresh VirtualClock, so time moves only when a test advances the clock or calls runFor. Tests
 * that need another thread to wake the loop set a null clock, which switches to real time.
 * TearDown resets the loop again, so timers and links left scheduled do not outlive their test.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quorbel::foundation;
using namespace std::chrono_literals;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().resetForTesting();
        clock = std::make_shared<VirtualClock>(ClockTime(1'000'000'000));
        RunLoop::main().setClock(clock);
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    RunLoop& loop() { return RunLoop::main(); }
    std::shared_ptr<VirtualClock> clock;
};

TEST_F(RunLoopTest, MainQueueRunsInOrderAndWorkQueuedDuringATurnWaitsForTheNextTurn) {
    std::vector<std::string> log;
    auto main = DispatchQueue::main();
    // Work queued from inside a task waits for the next turn: the first turn runs a and b, c runs
    // in the next turn, and d in the one after.
    main->async([&] {
        log.push_back("a");
        main->async([&] {
            log.push_back("c");
            main->async([&] { log.push_back("d"); });
        });
    });
    main->async([&] { log.push_back("b"); });

    loop().runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    loop().runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    loop().runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(loop().pendingTaskCount(), 0u);
}

TEST_F(RunLoopTest, TimersFireOnTheVirtualClockAndRepeatWithoutBunchingMissedFires) {
    int oneShot = 0;
    int repeating = 0;
    auto once = Timer::scheduledTimer(2.0, false, [&](Timer&) { ++oneShot; });
    auto every = Timer::scheduledTimer(0.5, true, [&](Timer&) { ++repeating; });

    loop().runFor(durationFromSeconds(1.9));
    EXPECT_EQ(oneShot, 0);
    // Within 1.9 s the repeating timer fires three times, while the one-shot timer at 2.0 is not
    // yet due.
    EXPECT_EQ(repeating, 3); // 0.5, 1.0, 1.5

    loop().runFor(durationFromSeconds(0.2));
    // 0.2 s more reaches 2.1 s: the one-shot fires at 2.0 and becomes invalid, and the repeating
    // timer fires at 2.0 as well.
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(repeating, 4);

    // The loop was away for 3 s: one catch-up fire, not six.
    clock->advance(3s);
    loop().runUntilIdle();
    EXPECT_EQ(repeating, 5);
    EXPECT_EQ(oneShot, 1);

    every->invalidate();
    loop().runFor(5s);
    EXPECT_EQ(repeating, 5);
}

TEST_F(RunLoopTest, InvalidatedTimerNeverFiresAndReleasesWhatItsBlockHeld) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    bool fired = false;
    // The block holds held by value, and the scheduled timer owns the block.
    auto timer = Timer::scheduledTimer(1.0, false, [held, &fired](Timer&) { fired = *held == 7; });
    held.reset();
    EXPECT_FALSE(watch.expired()) << "a scheduled timer keeps its block's captures alive";
    timer->invalidate();
    // Invalidation releases the block at once, not at the next turn, so the capture expires here.
    EXPECT_TRUE(watch.expired());
    loop().runFor(2s);
    EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, RepeatingTimerMayInvalidateItselfFromItsBlock) {
    int fires = 0;
    Timer::scheduledTimer(0.1, true, [&](Timer& timer) {
        if (++fires == 3) {
            timer.invalidate();
        }
    });
    // Without the self-invalidation, 1 s at 0.1 s intervals would give about ten fires.
    loop().runFor(1s);
    EXPECT_EQ(fires, 3);
}

TEST_F(RunLoopTest, AsyncAfterOnMainFollowsTheRunLoopClockInDeadlineOrder) {
    std::vector<int> log;
    auto main = DispatchQueue::main();
    // The deadlines are 1.0, 0.5, 1.0 and now + 0.25. The two at 1.0 run in posting order, so 1
    // comes before 3.
    main->asyncAfter(1.0, [&] { log.push_back(1); });
    main->asyncAfter(0.5, [&] { log.push_back(2); });
    main->asyncAfter(1.0, [&] { log.push_back(3); });
    main->asyncAfter(DispatchTime::now() + 0.25, [&] { log.push_back(4); });

    loop().runUntilIdle();
    EXPECT_TRUE(log.empty());
    clock->advance(durationFromSeconds(0.6));
    loop().runUntilIdle();
    // At 0.6 s only the 0.25 and 0.5 deadlines are due, and they run in deadline order, not
    // posting order.
    EXPECT_EQ(log, (std::vector<int>{4, 2}));
    clock->advance(durationFromSeconds(0.4));
    loop().runUntilIdle();
    EXPECT_EQ(log, (std::vector<int>{4, 2, 1, 3}));
}

TEST_F(RunLoopTest, DisplayLinkTicksAtItsRateAndSkipsFramesItWasTooLateFor) {
    int screenFrames = 0;
    int halfRateFrames = 0;
    std::vector<double> timestamps;
    auto screen = DisplayLink::make([&](DisplayLink& link) {
        ++screenFrames;
        timestamps.push_back(link.timestamp());
        EXPECT_NEAR(link.duration(), 1.0 / 60.0, 1e-9);
    });
    auto halfRate = DisplayLink::make([&](DisplayLink&) { ++halfRateFrames; });
    // Thirty per second means every other frame of the 60 Hz link.
    halfRate->setPreferredFramesPerSecond(30);
    screen->addToMainRunLoop();
    halfRate->addToMainRunLoop();

    loop().runFor(durationFromSeconds(1.0 - 1e-6));
    EXPECT_EQ(screenFrames, 60);
    EXPECT_EQ(halfRateFrames, 30);
    for (std::size_t i = 1; i < timestamps.size(); ++i) {
        // Successive timestamps are one frame period, 1/60 s, apart, within a microsecond.
        EXPECT_NEAR(timestamps[i] - timestamps[i - 1], 1.0 / 60.0, 1e-6);
    }

    screenFrames = 0;
    clock->advance(durationFromSeconds(0.5));
    loop().runOnce();
    // After a 0.5 s gap about thirty frames were due, but only one is drawn and the rest are
    // skipped.
    EXPECT_EQ(screenFrames, 1) << "a late loop draws one frame, not thirty";

    screen->setPaused(true);
    screenFrames = 0;
    loop().runFor(1s);
    EXPECT_EQ(screenFrames, 0);
    screen->setPaused(false);
    loop().runFor(durationFromSeconds(0.1));
    // 0.1 s at 60 Hz spans six frame periods, so at least six frames follow the resume.
    EXPECT_GE(screenFrames, 6);

    screen->invalidate();
    screenFrames = 0;
    loop().runFor(1s);
    EXPECT_EQ(screenFrames, 0);
}

TEST_F(RunLoopTest, ATurnThatStopsTheLoopDrawsNoMoreFrames) {
    int frames = 0;
    auto link = DisplayLink::make([&](DisplayLink&) { ++frames; });
    link->addToMainRunLoop();
    bool stopped = false;
    auto quit = Timer::scheduledTimer(0.5, false, [&](Timer&) {
        stopped = true;
        loop().stop();
    });
    clock->advance(durationFromSeconds(0.4));
    // At 0.4 s one frame is drawn, and the timer at 0.5 s is not yet due.
    loop().runOnce();
    ASSERT_EQ(frames, 1);
    clock->advance(durationFromSeconds(0.2));
    DispatchQueue::main()->async([&] { loop().stop(); }); // ends run() at once after the timer's stop
    loop().run();
    EXPECT_TRUE(stopped);
    // The timer and the link are both due in the same turn; the timer's stop comes first and
    // suppresses that turn's frame.
    EXPECT_EQ(frames, 1) << "the turn whose timer stopped the loop drew another frame";
}

TEST_F(RunLoopTest, ARunningLoopDrawsFramesUntilItIsStopped) {
    loop().setClock(nullptr); // real time: run() sleeps until the next frame is due
    int frames = 0;
    auto link = DisplayLink::make([&](DisplayLink&) {
        if (++frames == 3) {
            loop().stop();
        }
    });
    link->addToMainRunLoop();
    // Ends a run that draws nothing; three frames take a twentieth of a second.
    bool gaveUp = false;
    auto bound = Timer::scheduledTimer(20.0, false, [&](Timer&) {
        gaveUp = true;
        loop().stop();
    });
    loop().run();
    EXPECT_FALSE(gaveUp) << "the running loop drew " << frames << " frames in 20 s";
    EXPECT_EQ(frames, 3);
    // Invalidating releases the block, whose captures refer to this test's locals.
    bound->invalidate();
}

TEST_F(RunLoopTest, EndOfTurnObserversRunAfterTheTurnsTasksAndStopWhenRemoved) {
    std::vector<std::string> log;
    // The observer runs after the turn's tasks, and the returned id is what removes it.
    auto id = loop().addEndOfTurnObserver([&] { log.push_back("end"); });
    DispatchQueue::main()->async([&] { log.push_back("task"); });
    loop().runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"task", "end"}));
    loop().removeEndOfTurnObserver(id);
    loop().runOnce();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(RunLoopTest, RunUntilSeesWorkPostedFromOtherThreads) {
    loop().setClock(nullptr); // real time: the worker's post wakes the loop
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    DispatchQueue::global(DispatchQoS::userInitiated)->async([&] {
        DispatchQueue::main()->async([&] {
            ranOnMain = DispatchQueue::isMainThread();
            done = true;
        });
    });
    // runUntil returns true once the predicate holds, and false when its timeout in seconds passes
    // first, as the 0.02 s call shows.
    EXPECT_TRUE(loop().runUntil([&] { return done.load(); }, 10.0));
    EXPECT_TRUE(ranOnMain);
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.02));
}

TEST_F(RunLoopTest, MainSyncFromAWorkerWaitsForTheMainThreadAndFromMainRunsInPlace) {
    loop().setClock(nullptr);
    // Called on the main thread, a sync to main runs the block in place and returns its value.
    // Queuing it instead would wait on the very thread that has to run it.
    EXPECT_EQ(DispatchQueue::main()->sync([] { return 5; }), 5);

    std::atomic<int> result{0};
    std::atomic<bool> workerDone{false};
    DispatchQueue::global()->async([&] {
        // The worker blocks until the loop, turning inside runUntil, runs the block on the main
        // thread, hence 42.
        result = DispatchQueue::main()->sync([] { return DispatchQueue::isMainThread() ? 42 : -1; });
        workerDone = true;
    });
    EXPECT_TRUE(loop().runUntil([&] { return workerDone.load(); }, 10.0));
    EXPECT_EQ(result.load(), 42);
}

// Counts calls so that a test can see when the loop pumps events, sleeps and is woken.
class RecordingPump : public EventPump {
public:
    void pumpEvents() override { ++pumps; }
    void waitForEvents(std::optional<Duration>) override { ++waits; }
    void wakeUp() override { ++wakes; }
    std::atomic<int> pumps{0};
    std::atomic<int> waits{0};
    std::atomic<int> wakes{0};
};

TEST_F(RunLoopTest, EventPumpIsPumpedEveryTurnAndWokenByMainQueueWork) {
    auto pump = std::make_shared<RecordingPump>();
    loop().setEventPump(pump);
    loop().runOnce();
    EXPECT_EQ(pump->pumps.load(), 1);
    DispatchQueue::main()->async([] {});
    // Posting to the main queue calls wakeUp, so a loop waiting for events would notice the work.
    EXPECT_GE(pump->wakes.load(), 1);
    loop().runOnce(1s);
    // A task was ready, so the loop does not wait even though it was allowed 1 s.
    EXPECT_EQ(pump->waits.load(), 0) << "work was ready, so the loop must not sleep";
    loop().runOnce(durationFromSeconds(0.01));
    // With nothing queued the loop waits out its 10 ms. Every runOnce pumps once, three times in
    // all.
    EXPECT_EQ(pump->waits.load(), 1);
    EXPECT_EQ(pump->pumps.load(), 3);
}

TEST_F(RunLoopTest, RunReturnsAfterStop) {
    loop().setClock(nullptr);
    // turnCount grows with each turn, so comparing it before and after shows that run() made at
    // least one turn.
    int turnsBefore = static_cast<int>(loop().turnCount());
    DispatchQueue::main()->async([&] {
        EXPECT_TRUE(loop().isRunning());
        loop().stop();
    });
    loop().run();
    // isRunning is true only while run() is active, as the task checked from inside.
    EXPECT_FALSE(loop().isRunning());
    EXPECT_GT(static_cast<int>(loop().turnCount()), turnsBefore);
}

} // namespace
