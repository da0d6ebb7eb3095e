/*
 * Tests a notification center that delivers posts synchronously to observers. Observers can be
 * registered as blocks by name, as member functions of a shared object, or on a dispatch queue.
 * The fixture gives each test a fresh center and resets the main run loop before and after, so
 * blocks queued by one test never run in another. The cases pin down delivery order, the empty
 * name as a catch-all, type-checked reads of the posted object, changes to the observer list
 * during a post, nested posts, and what happens when an observed object is released.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quorbel::foundation;

namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    // Resetting on both sides also clears blocks that a test left queued when it ended before
    // running the loop.
    void SetUp() override { RunLoop::main().resetForTesting(); }
    void TearDown() override { RunLoop::main().resetForTesting(); }

    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::vector<std::string> log;
};

TEST_F(NotificationCenterTest, DeliversByNameInRegistrationOrderWithTheObjectReadableOnlyAsItsType) {
    center->addObserver("A", [&](const Notification& n) {
        const int* number = n.objectAs<int>();
        log.push_back("first " + (number ? std::to_string(*number) : std::string("none")));
        EXPECT_EQ(n.objectAs<std::string>(), nullptr) << "a wrong type reads as absent";
    });
    center->addObserver("B", [&](const Notification&) { log.push_back("other name"); });
    center->addObserver("A", [&](const Notification& n) { log.push_back("second " + n.name); });
    // An empty name hears every post, yet it still runs in registration order, after both earlier
    // "A" observers.
    center->addObserver("", [&](const Notification& n) { log.push_back("any " + n.name); });

    center->post("A", 7);
    // Without an object, objectAs<int> returns null, hence "first none".
    center->post("A");
    EXPECT_EQ(log,
              (std::vector<std::string>{"first 7", "second A", "any A", "first none", "second A", "any A"}));
}

TEST_F(NotificationCenterTest, APostWithoutObserversIsDroppedNotKept) {
    center->post("early", 1);
    center->addObserver("early", [&](const Notification&) { log.push_back("late observer"); });
    // Running the loop shows that the early post was not kept for later delivery.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalledAndOneAddedHearsOnlyLaterPosts) {
    ObserverToken second;
    center->addObserver("N", [&](const Notification&) {
        log.push_back("first");
        // A removal during a post takes effect for the rest of that post, while the added observer
        // waits for the next post, so the first post logs only "first".
        center->removeObserver(second);
        center->addObserver("N", [&](const Notification&) { log.push_back("added"); });
    });
    second = center->addObserver("N", [&](const Notification&) { log.push_back("second"); });

    center->post("N");
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    center->post("N");
    // On the second post, "first" runs again and adds one more observer, which does not hear this
    // post; the one added earlier does, and second stays removed.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

TEST_F(NotificationCenterTest, ObserversMayPostDuringDelivery) {
    center->addObserver("outer", [&](const Notification&) {
        log.push_back("outer begins");
        // The inner post is delivered completely inside the outer call, before "outer ends".
        center->post("inner");
        log.push_back("outer ends");
    });
    center->addObserver("inner", [&](const Notification&) { log.push_back("inner"); });
    center->post("outer");
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
}

// Closes itself the way an editor closes its project: the owner releases it while it handles the post.
struct Closer {
    std::vector<std::string>* log;
    std::shared_ptr<Closer>* owner;
    std::string name = "closer";
    ~Closer() { log->push_back("destroyed"); }
    void onSave(const Notification&) {
        // Resetting owner drops the only strong reference while onSave is still running; the log
        // line after it needs the object to stay alive.
        owner->reset();
        log->push_back(name + " finished its call");
    }
};

TEST_F(NotificationCenterTest, ObjectObserverReleasedDuringItsOwnCallLivesUntilTheCallReturns) {
    std::shared_ptr<Closer> owner = std::make_shared<Closer>();
    owner->log = &log;
    owner->owner = &owner;
    center->addObserver(owner, &Closer::onSave, "save");

    center->post("save");
    // "destroyed" comes after the call's own line, so the center held the object until its call
    // returned.
    EXPECT_EQ(log, (std::vector<std::string>{"closer finished its call", "destroyed"}));
    log.clear();
    center->post("save");
    EXPECT_TRUE(log.empty()) << "an observer that is gone is skipped";
}

TEST_F(NotificationCenterTest, ObjectObserverReleasedByAnEarlierObserverIsSkippedInTheSamePost) {
    struct Panel {
        std::vector<std::string>* log;
        void onSave(const Notification&) { log->push_back("panel called"); }
    };
    auto panel = std::make_shared<Panel>(Panel{&log});
    center->addObserver("save", [&](const Notification&) {
        log.push_back("closing");
        // The registration stays. When the panel's turn comes in the same post, the center finds
        // the object gone and skips it.
        panel.reset(); // released without removing its registration
    });
    center->addObserver(panel, &Panel::onSave, "save");
    center->post("save");
    EXPECT_EQ(log, (std::vector<std::string>{"closing"}));
}

struct Listener {
    int heard = 0;
    void onAny(const Notification&) { ++heard; }
    void onPlain() { ++heard; }
};

TEST_F(NotificationCenterTest, RemovingAnObserverDropsAllItsRegistrations) {
    auto listener = std::make_shared<Listener>();
    center->addObserver(listener, &Listener::onAny, "one");
    // onPlain takes no Notification, so addObserver also accepts member functions without that
    // argument.
    center->addObserver(listener, &Listener::onPlain, "two");
    auto keep = center->addObserver("one", [&](const Notification&) { log.push_back("block"); });

    // Removing by object and name drops only the "two" registration; "one" still reaches the
    // listener.
    center->removeObserver(listener.get(), "two");
    center->post("two");
    EXPECT_EQ(listener->heard, 0);
    center->post("one");
    EXPECT_EQ(listener->heard, 1);

    // Without a name, every registration of the object goes. Only the block observer remains, so
    // the count is 1.
    center->removeObserver(listener.get());
    center->post("one");
    EXPECT_EQ(listener->heard, 1);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(center->observerCount(), 1u);
    center->removeObserver(keep);
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST_F(NotificationCenterTest, BlockRemovingItselfKeepsWhatItCapturedForTheRestOfItsCall) {
    auto text = std::make_shared<std::string>("still here");
    ObserverToken token;
    // The lambda holds its own copy of text; after the reset on the next line, it is the only
    // owner.
    token = center->addObserver("N", [&, text](const Notification&) {
        // The block keeps running after removing itself and reads *text, so its captures must last
        // until the call returns.
        center->removeObserver(token);
        log.push_back(*text);
    });
    text.reset();
    center->post("N");
    center->post("N");
    EXPECT_EQ(log, (std::vector<std::string>{"still here"}));
}

TEST_F(NotificationCenterTest, ObjectFilterMatchesByIdentity) {
    auto mine = std::make_shared<int>(1);
    auto other = std::make_shared<int>(1);
    // objectIs matches by identity. other holds the same value 1 but is a different object, and an
    // empty std::any matches nothing.
    center->addObserver("N", NotificationCenter::objectIs(mine), nullptr,
                        [&](const Notification&) { log.push_back("mine"); });
    center->post("N", other);
    center->post("N", std::any());
    center->post("N", mine);
    EXPECT_EQ(log, (std::vector<std::string>{"mine"}));
}

TEST_F(NotificationCenterTest, QueuedObserverHearsOnItsQueueAndNotAfterRemoval) {
    auto token = center->addObserver("N", {}, DispatchQueue::main(), [&](const Notification& n) {
        log.push_back(*n.objectAs<std::string>());
    });
    center->post("N", std::string("one"));
    // A queued observer is called through the main queue, so nothing happens until the loop turns.
    EXPECT_TRUE(log.empty());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"one"}));

    center->post("N", std::string("two"));
    // Removing it before the loop turns also cancels the delivery already queued for "two".
    center->removeObserver(token);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(NotificationCenterTest, DefaultCenterIsOneSharedInstance) {
    EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
    EXPECT_NE(NotificationCenter::defaultCenter(), center);
}

} // namespace
