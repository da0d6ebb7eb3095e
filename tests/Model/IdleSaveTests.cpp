// When the save after rest runs: after a rest, once an edit has waited a minute of steady work (between two
// strokes), and again after a save that failed or was held back by a touch.
#include <gtest/gtest.h>

#include "Model/IdleSave.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <memory>
#include <vector>

using quorbel::foundation::RunLoop;
using quorbel::foundation::toSeconds;

namespace {

class IdleSaveTest : public ::testing::Test {
protected:
    // What the save tells the idle save afterwards, as the project controller does.
    enum class Outcome {
        stored,       // everything is stored
        failed,       // the write failed: another try after a rest
        heldByATouch, // a touch was down once its images were ready: not stored yet
    };

    void SetUp() override {
        RunLoop::main().resetForTesting();
        RunLoop::main().setClock(std::make_shared<quorbel::foundation::VirtualClock>());
        start_ = RunLoop::main().now();
    }
    void TearDown() override {
        idleSave.reset();
        RunLoop::main().resetForTesting();
    }
    double secondsSinceStart() const { return toSeconds(RunLoop::main().now() - start_); }
    static void runFor(double seconds) {
        RunLoop::main().runFor(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    }
    // An edit every 5 s without touches, `count` times.
    void editEveryFiveSeconds(int count) {
        for (int edit = 0; edit < count; ++edit) {
            idleSave->noteEdit();
            runFor(5);
        }
    }

    bool touchDown = false;
    Outcome outcome = Outcome::stored;
    // When each save ran.
    std::vector<double> saves;
    bool savedUnderATouch = false;
    std::unique_ptr<IdleSave> idleSave = std::make_unique<IdleSave>(
        10, 60, [this] { return touchDown; },
        [this] {
            saves.push_back(secondsSinceStart());
            savedUnderATouch = savedUnderATouch || touchDown;
            switch (outcome) {
            case Outcome::stored:
                idleSave->cancel();
                break;
            case Outcome::failed:
                idleSave->retryAfterRest();
                break;
            case Outcome::heldByATouch:
                idleSave->noteEdit();
                break;
            }
        });

private:
    quorbel::foundation::ClockTime start_{};
};

TEST_F(IdleSaveTest, EditsThatNeverRestAreSavedOnceTheFirstHasWaitedAMinuteAndNoTouchIsDown) {
    // An edit at 0 s, then a stroke every 5 s from 3 s: the touch is down for 3 s, the edit comes as it
    // lifts. The minute is up at 60 s, under the stroke of 58-61 s.
    idleSave->noteEdit();
    runFor(3);
    for (int stroke = 0; stroke < 14; ++stroke) {
        touchDown = true;
        runFor(3);
        touchDown = false;
        idleSave->noteEdit();
        runFor(2);
    }
    ASSERT_EQ(saves.size(), 1u) << "a minute of steady edits is saved once";
    EXPECT_FALSE(savedUnderATouch);
    EXPECT_NEAR(saves[0], 61.5, IdleSave::touchCheckInterval / 2) << "the first look after the stroke lifts";
}

TEST_F(IdleSaveTest, AFailedSaveIsTriedAgainAfterARestEvenOnceItsEditsHaveWaitedAMinute) {
    outcome = Outcome::failed;
    editEveryFiveSeconds(12);
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_NEAR(saves[0], 60, IdleSave::touchCheckInterval);
    runFor(9);
    EXPECT_EQ(saves.size(), 1u) << "a failing save is not tried again at every look";
    runFor(2);
    ASSERT_EQ(saves.size(), 2u) << "tried again after a rest";
    EXPECT_NEAR(saves[1] - saves[0], 10, IdleSave::touchCheckInterval);
}

TEST_F(IdleSaveTest, ASaveHeldBackByATouchKeepsItsLongestWaitAndEverythingStoredStartsItAnew) {
    outcome = Outcome::heldByATouch;
    editEveryFiveSeconds(12);
    ASSERT_EQ(saves.size(), 1u);
    outcome = Outcome::stored;
    touchDown = true;
    runFor(2);
    touchDown = false;
    runFor(1);
    ASSERT_EQ(saves.size(), 2u) << "the minute is long past: the first moment without a touch";
    EXPECT_NEAR(saves[1] - saves[0], 2.5, IdleSave::touchCheckInterval);

    // Everything stored: the next edits wait for a whole rest, or a whole minute of steady edits.
    editEveryFiveSeconds(11);
    EXPECT_EQ(saves.size(), 2u);
    runFor(10);
    ASSERT_EQ(saves.size(), 3u);
}

} // namespace
