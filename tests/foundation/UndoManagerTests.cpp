/*
 * Drives UndoManager through a small Document whose setValue registers its own inverse, so running
 * an undo step registers a redo step and the reverse. The fixture resets the main RunLoop around
 * each test. edit() ends a run-loop turn after each change, because by default the registrations
 * of one turn form a single step. The tests cover grouping by turn or by explicit calls, clearing
 * of redo, the undoing and redoing flags, weakly held targets, removal, notifications, the level
 * limit, and a manager released during its own undo.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UndoManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quorbel::foundation;

namespace {

// An edit that registers its own inverse, the way the app's commands do.
struct Document : std::enable_shared_from_this<Document> {
    explicit Document(std::shared_ptr<UndoManager> manager) : undoManager(std::move(manager)) {}

    void setValue(int newValue) {
        int old = value;
        value = newValue;
        // shared_from_this needs the Document to be owned by a shared_ptr already, as SetUp
        // arranges. The lambda captures only the old value and gets the target back when it runs.
        undoManager->registerUndo(shared_from_this(), [old](const std::shared_ptr<Document>& document) {
            document->setValue(old);
        });
    }

    int value = 0;
    std::shared_ptr<UndoManager> undoManager;
};

class UndoManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().resetForTesting();
        manager = std::make_shared<UndoManager>();
        document = std::make_shared<Document>(manager);
    }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    // One user edit per run-loop turn, as when each comes from its own event.
    void edit(int value) {
        document->setValue(value);
        RunLoop::main().runOnce();
    }

    std::shared_ptr<UndoManager> manager;
    std::shared_ptr<Document> document;
};

// Undoing the step for 2 runs setValue(1), which registers an inverse back to 2. The test expects
// that registration to become a redo step, and redoing then registers undo steps again, so
// undoCount returns to 2.
TEST_F(UndoManagerTest, InversesRegisteredWhileUndoingBecomeRedoStepsAndWhileRedoingUndoSteps) {
    edit(1);
    edit(2);
    manager->undo();
    EXPECT_EQ(document->value, 1);
    EXPECT_TRUE(manager->canUndo());
    EXPECT_TRUE(manager->canRedo());
    manager->undo();
    EXPECT_EQ(document->value, 0);
    EXPECT_FALSE(manager->canUndo());

    manager->redo();
    EXPECT_EQ(document->value, 1);
    manager->redo();
    EXPECT_EQ(document->value, 2);
    EXPECT_FALSE(manager->canRedo());
    EXPECT_EQ(manager->undoCount(), 2u);

    manager->undo();
    manager->undo();
    EXPECT_EQ(document->value, 0);
    manager->undo(); // nothing left: no effect
    EXPECT_EQ(document->value, 0);
}

TEST_F(UndoManagerTest, ANewEditClearsRedoButARedoDoesNot) {
    edit(1);
    edit(2);
    edit(3);
    manager->undo();
    manager->undo();
    // After undoing 3 and 2 there are two redo steps. This redo runs setValue(2), and its
    // registration must go to the undo side without clearing the remaining redo step back to 3.
    manager->redo();
    EXPECT_TRUE(manager->canRedo()) << "the redo's own inverse must not clear the remaining redo step";
    EXPECT_EQ(manager->redoCount(), 1u);

    // A fresh edit outside undo or redo drops the redo step, so the next undo goes from 9 back to
    // 2.
    edit(9);
    EXPECT_FALSE(manager->canRedo());
    manager->undo();
    EXPECT_EQ(document->value, 2);
}

TEST_F(UndoManagerTest, CanUndoCountsAnEditAtOnceWithinTheSameEvent) {
    EXPECT_FALSE(manager->canUndo());
    document->setValue(5); // no turn has ended yet
    EXPECT_TRUE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    manager->undo(); // closes the open group first
    EXPECT_EQ(document->value, 0);
    EXPECT_TRUE(manager->canRedo());
    EXPECT_FALSE(manager->canUndo());
}

TEST_F(UndoManagerTest, RegistrationsOfOneRunLoopTurnFormOneStep) {
    document->setValue(1);
    document->setValue(2);
    RunLoop::main().runOnce();
    document->setValue(3);
    RunLoop::main().runOnce();
    EXPECT_EQ(manager->undoCount(), 2u);

    // Trace: the first step holds the inverses to 0 and to 1, run newest first. setValue(1)
    // registers back-to-2, then setValue(0) registers back-to-1. The redo runs those newest first
    // and ends at 2.
    manager->undo();
    EXPECT_EQ(document->value, 2);
    manager->undo();
    EXPECT_EQ(document->value, 0) << "both edits of the first turn are undone together, newest first";
    manager->redo();
    EXPECT_EQ(document->value, 2);
}

TEST_F(UndoManagerTest, ExplicitGroupsAndEventGroupingSwitchedOff) {
    manager->setGroupsByEvent(false);
    document->setValue(1);
    document->setValue(2);
    EXPECT_EQ(manager->undoCount(), 2u) << "without event grouping each registration is its own step";

    // The explicit group joins the edits to 3 and 4 into one step, so a single undo goes straight
    // back to 2.
    manager->beginUndoGrouping();
    document->setValue(3);
    document->setValue(4);
    EXPECT_EQ(manager->groupingLevel(), 1);
    manager->endUndoGrouping();
    EXPECT_EQ(manager->undoCount(), 3u);
    manager->undo();
    EXPECT_EQ(document->value, 2);
}

TEST_F(UndoManagerTest, UndoingAndRedoingAreSetOnlyWhileTheActionsRun) {
    std::vector<std::string> seen;
    auto target = std::make_shared<int>(0);
    // While undoing, the action registers a second action, which becomes the redo step. Each
    // action records both flags, so the expected strings show exactly one flag set per run.
    manager->registerUndo(target, [&](const std::shared_ptr<int>&) {
        seen.push_back(std::string(manager->isUndoing() ? "undoing" : "-") +
                       (manager->isRedoing() ? "redoing" : "-"));
        manager->registerUndo(target, [&](const std::shared_ptr<int>&) {
            seen.push_back(std::string(manager->isUndoing() ? "undoing" : "-") +
                           (manager->isRedoing() ? "redoing" : "-"));
        });
    });
    manager->undo();
    manager->redo();
    EXPECT_EQ(seen, (std::vector<std::string>{"undoing-", "-redoing"}));
    EXPECT_FALSE(manager->isUndoing());
    EXPECT_FALSE(manager->isRedoing());
}

TEST_F(UndoManagerTest, AnUndoThatRegistersNothingLeavesNothingToRedo) {
    auto target = std::make_shared<int>(0);
    int runs = 0;
    manager->registerUndo(target, [&](const std::shared_ptr<int>&) { ++runs; });
    manager->undo();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(manager->canRedo());
    EXPECT_FALSE(manager->canUndo());
}

TEST_F(UndoManagerTest, TargetsAreHeldWeaklyAndCanBeRemovedByTarget) {
    auto kept = std::make_shared<int>(1);
    auto dropped = std::make_shared<int>(2);
    std::weak_ptr<int> droppedWatch = dropped;
    std::vector<int> ran;
    // With event grouping off, each registration is its own step. The dropped target's step is the
    // newest, so it is the one undone first.
    manager->setGroupsByEvent(false);
    manager->registerUndo(kept, [&](const std::shared_ptr<int>& t) { ran.push_back(*t); });
    manager->registerUndo(dropped, [&](const std::shared_ptr<int>& t) { ran.push_back(*t); });
    dropped.reset();
    EXPECT_TRUE(droppedWatch.expired()) << "the manager must not own its targets";
    manager->undo(); // the action of the released target is skipped
    manager->undo();
    EXPECT_EQ(ran, (std::vector<int>{1}));

    manager->registerUndo(kept, [&](const std::shared_ptr<int>&) { ran.push_back(10); });
    auto other = std::make_shared<int>(3);
    manager->registerUndo(other, [&](const std::shared_ptr<int>&) { ran.push_back(30); });
    // Removal by target takes away kept's step and leaves other's, so the undo runs 30 and never
    // 10.
    manager->removeAllActions(kept);
    EXPECT_EQ(manager->undoCount(), 1u);
    manager->undo();
    EXPECT_EQ(ran, (std::vector<int>{1, 30}));

    edit(4);
    manager->removeAllActions();
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
}

TEST_F(UndoManagerTest, PostsDidUndoAndDidRedoOnTheDefaultCenterAfterTheChange) {
    std::vector<std::string> log;
    auto center = NotificationCenter::defaultCenter();
    // Each entry records the name, the value at posting time, whether the sender is this manager,
    // and busy if a flag is still set. The expected log has no busy, so posting comes after the
    // change and after the flags are cleared.
    auto record = [&](const Notification& n) {
        auto* sender = n.objectAs<std::shared_ptr<UndoManager>>();
        log.push_back(n.name + " value=" + std::to_string(document->value) +
                      (sender && *sender == manager ? " from manager" : " from ?") +
                      (manager->isUndoing() || manager->isRedoing() ? " busy" : ""));
    };
    auto undoToken = center->addObserver("NSUndoManagerDidUndoChangeNotification", record);
    auto redoToken = center->addObserver(UndoManager::didRedoChangeNotification, record);
    edit(3);
    manager->undo();
    manager->redo();
    center->removeObserver(undoToken);
    center->removeObserver(redoToken);
    EXPECT_EQ(log, (std::vector<std::string>{"NSUndoManagerDidUndoChangeNotification value=0 from manager",
                                             "NSUndoManagerDidRedoChangeNotification value=3 from manager"}));
}

TEST_F(UndoManagerTest, LevelsOfUndoDropTheOldestSteps) {
    // With two levels, the third edit pushes out the step back to 0, so two undos stop at 1.
    manager->setLevelsOfUndo(2);
    edit(1);
    edit(2);
    edit(3);
    EXPECT_EQ(manager->undoCount(), 2u);
    manager->undo();
    manager->undo();
    EXPECT_EQ(document->value, 1);
    EXPECT_FALSE(manager->canUndo());
}

TEST_F(UndoManagerTest, AnActionMayReleaseTheOwnerOfTheManager) {
    struct Controller {
        std::shared_ptr<UndoManager> undoManager = std::make_shared<UndoManager>();
    };
    auto controller = std::make_shared<Controller>();
    std::weak_ptr<UndoManager> watch = controller->undoManager;
    auto target = std::make_shared<int>(0);
    bool ran = false;
    // The action drops the controller, which holds the only shared_ptr to the manager. The
    // manager's last owner therefore goes away while its own undo is running.
    controller->undoManager->registerUndo(target, [&](const std::shared_ptr<int>&) {
        controller.reset(); // the project closes while its last step is undone
        ran = true;
    });
    // The call goes through a raw pointer taken beforehand, because controller is null once the
    // action has run.
    UndoManager* raw = controller->undoManager.get();
    raw->undo();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(watch.expired());
}

} // namespace
