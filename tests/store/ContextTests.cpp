// The context's object graph: fetching, identity, change tracking, inverse relationships, delete rules.
#include "StoreTestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/store/ValueTransformer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quorbel::store;
using namespace storetest;
using Object = std::shared_ptr<ManagedObject>;

namespace {

std::string text(const Value& value) {
    auto s = std::get_if<std::string>(&value);
    return s ? *s : "<none>";
}

// Each test gets its own temporary folder and a container on a new SQLite file in it. The members
// must stay in this order, because container is built from dir and context from container.
class StoreContext : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<PersistentContainer> container = openContainer(dir.path() / "test.sqlite");
    std::shared_ptr<ManagedObjectContext> context = container->viewContext();

    // Inserts an album into the view context without saving it.
    Object album(const std::string& title) {
        auto a = context->insertNewObject("Album");
        a->setValue("title", title);
        return a;
    }
    // Setting the photo's to-one album also adds the photo to that album's photos, as
    // InversesStayInStep shows.
    Object photo(const Object& owner, double position) {
        auto p = context->insertNewObject("Photo");
        p->setValue("position", position);
        p->setToOne("album", owner);
        return p;
    }
    // An error records a non-fatal failure, and the objects are still returned for the test to
    // inspect.
    std::vector<Object> fetch(const std::string& entity) {
        auto result = context->fetch(FetchRequest(entity));
        EXPECT_FALSE(result.error);
        return result.objects;
    }
};

TEST_F(StoreContext, FetchSeesPendingInsertsHidesPendingDeletesAndKeepsOneObjectPerRow) {
    auto a = album("saved");
    // save returns a value that is false on success, so ASSERT_FALSE stops the test when a save
    // fails.
    ASSERT_FALSE(context->save());
    auto pending = album("pending");

    // The fetch merges the saved row with the pending insertion, with the saved row first.
    auto albums = fetch("Album");
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0], a); // the same instance, not a copy of the row
    EXPECT_EQ(albums[1], pending);

    // A pending deletion hides the object from fetches before any save.
    context->deleteObject(a);
    albums = fetch("Album");
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0], pending);

    // A fresh context state reads the rows again, and the identity holds across fetches and traversals.
    context->reset();
    auto first = fetch("Album");
    ASSERT_EQ(first.size(), 1u);
    // After reset, the fetch builds a new instance for the row rather than returning the old
    // handle.
    EXPECT_NE(first[0], a);
    EXPECT_EQ(text(first[0]->value("title")), "saved");
    auto p = photo(first[0], 1);
    ASSERT_FALSE(context->save());
    auto again = fetch("Album");
    // A second fetch, and the traversal from the photo to its album, both return the instance that
    // was fetched first.
    EXPECT_EQ(again[0], first[0]);
    EXPECT_EQ(fetch("Photo")[0]->toOne("album"), first[0]);
}

TEST_F(StoreContext, NewObjectsStartAtTheModelDefaults) {
    auto a = album("x");
    // Numeric attributes begin at the test model's defaults, while the date and the transformable
    // value begin empty.
    EXPECT_EQ(a->integerValue("count"), 7);
    EXPECT_FLOAT_EQ(a->floatValue("ratio"), 0.25f);
    EXPECT_TRUE(isNone(a->value("created")));
    EXPECT_FALSE(a->transformableValue("cover").has_value());
    EXPECT_EQ(a->managedObjectContext(), context);
}

TEST_F(StoreContext, HasChangesIsExact) {
    auto a = album("title");
    ASSERT_FALSE(context->save());
    EXPECT_FALSE(context->hasChanges());

    // Writing the value already stored does not count as a change.
    a->setValue("title", std::string("title")); // the same value
    EXPECT_FALSE(context->hasChanges());

    a->setValue("ratio", 0.75);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(a->isUpdated());
    // Changes are judged against the saved values, so returning to the saved ratio leaves nothing
    // to save.
    a->setValue("ratio", 0.25); // back to what is saved
    EXPECT_FALSE(context->hasChanges());

    auto temporary = album("temporary");
    EXPECT_TRUE(context->hasChanges());
    context->deleteObject(temporary); // an insertion deleted before any save leaves nothing to do
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(temporary->isDeleted());
    // The deleted insertion is detached from the context.
    EXPECT_EQ(temporary->managedObjectContext(), nullptr);

    context->deleteObject(a);
    EXPECT_TRUE(context->hasChanges());
    ASSERT_FALSE(context->save());
    EXPECT_FALSE(context->hasChanges());
    // Only the saved album a was in the file, and its deletion has now been saved.
    EXPECT_TRUE(fetch("Album").empty());
}

TEST_F(StoreContext, InversesStayInStep) {
    auto a = album("a");
    auto b = album("b");
    auto p = photo(a, 1);
    // Vector equality also compares order, so the photo must be the only member.
    EXPECT_EQ(a->toMany("photos"), std::vector<Object>{p});

    b->addToMany("photos", p); // moving it from one album to the other
    EXPECT_EQ(p->toOne("album"), b);
    EXPECT_TRUE(a->toMany("photos").empty());

    b->removeFromMany("photos", p);
    EXPECT_EQ(p->toOne("album"), nullptr);
    EXPECT_FALSE(p->isDeleted()); // removing from a relationship deletes nothing

    // One-to-one: taking the note of another album leaves that album without one.
    auto note = context->insertNewObject("Note");
    a->setToOne("note", note);
    EXPECT_EQ(note->toOne("album"), a);
    // Taking the note for b clears both a's note and the note's link back to a.
    b->setToOne("note", note);
    EXPECT_EQ(a->toOne("note"), nullptr);
    EXPECT_EQ(note->toOne("album"), b);

    // The same graph comes back from the file.
    a->addToMany("photos", p);
    ASSERT_FALSE(context->save());
    context->reset();
    // After reset, everything is read back from the file: a holds the photo again and b holds the
    // note.
    for (const auto& album : fetch("Album")) {
        auto title = std::get<std::string>(album->value("title"));
        EXPECT_EQ(album->toMany("photos").size(), title == "a" ? 1u : 0u) << title;
        EXPECT_EQ(album->toOne("note") != nullptr, title == "b") << title;
    }
}

TEST_F(StoreContext, RelationshipsLoadedFromTheFileMergeWithUnsavedChanges) {
    auto a = album("a");
    photo(a, 1);
    photo(a, 2);
    ASSERT_FALSE(context->save());
    context->reset();

    // Change one photo's album before the album's set is ever read.
    auto photos = fetch("Photo");
    auto other = album("other");
    photos[1]->setToOne("album", other);
    auto added = photo(photos[0]->toOne("album"), 3);

    // The set loaded from the file for album a holds both saved photos. It drops the one moved to
    // other and adds the new photo, with saved rows first and the insertion after them.
    auto members = photos[0]->toOne("album")->toMany("photos");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], photos[0]);
    EXPECT_EQ(members[1], added);
    EXPECT_EQ(other->toMany("photos"), std::vector<Object>{photos[1]});
}

TEST_F(StoreContext, DeleteRulesCascadeAndNullify) {
    auto a = album("a");
    auto p1 = photo(a, 1);
    auto p2 = photo(a, 2);
    auto note = context->insertNewObject("Note");
    a->setToOne("note", note);
    auto b = album("b");
    auto p3 = photo(b, 3);
    ASSERT_FALSE(context->save());

    context->deleteObject(p3); // nullify: the album stays and forgets it
    EXPECT_TRUE(b->toMany("photos").empty());
    EXPECT_FALSE(b->isDeleted());

    context->deleteObject(a); // cascade: photos and note go with it
    EXPECT_TRUE(p1->isDeleted() && p2->isDeleted() && note->isDeleted());
    ASSERT_FALSE(context->save());
    context->reset();
    // Only album b is left. p3 was deleted directly, while p1, p2 and the note went with album a.
    EXPECT_EQ(fetch("Album").size(), 1u);
    EXPECT_TRUE(fetch("Photo").empty());
    EXPECT_TRUE(fetch("Note").empty());
}

TEST_F(StoreContext, ResetCancelsPendingWorkAndDetachesOldHandles) {
    auto a = album("kept");
    ASSERT_FALSE(context->save());
    context->deleteObject(a);
    album("dropped");
    context->reset();
    EXPECT_FALSE(context->hasChanges());

    auto albums = fetch("Album");
    ASSERT_EQ(albums.size(), 1u); // the deletion was cancelled, the insertion dropped
    EXPECT_EQ(text(albums[0]->value("title")), "kept");

    // An old handle reads what it had and ignores writes; nothing reaches the context.
    EXPECT_EQ(a->managedObjectContext(), nullptr);
    EXPECT_EQ(text(a->value("title")), "kept");
    // A write through a detached handle is ignored, so the handle still reads "kept".
    a->setValue("title", std::string("changed"));
    EXPECT_EQ(text(a->value("title")), "kept");
    EXPECT_FALSE(context->hasChanges());
}

// Saved photos have positions 2, 1 and 1, and the unsaved photo has position 1. A stable sort with
// saved rows first gives 1a, 1b, new 1, then 2. The predicate keeps all four.
TEST_F(StoreContext, SortIsStableWithSavedRowsBeforeUnsavedInsertions) {
    auto a = album("a");
    photo(a, 2)->setValue("caption", std::string("saved 2"));
    photo(a, 1)->setValue("caption", std::string("saved 1a"));
    photo(a, 1)->setValue("caption", std::string("saved 1b"));
    ASSERT_FALSE(context->save());
    context->reset();
    auto owner = fetch("Album")[0];
    photo(owner, 1)->setValue("caption", std::string("new 1"));

    FetchRequest request("Photo");
    request.sortDescriptors = {{"position", true}};
    request.predicate = [](const ManagedObject& o) { return o.doubleValue("position") < 5; };
    std::vector<std::string> captions;
    for (const auto& p : context->fetch(request).objects) {
        captions.push_back(std::get<std::string>(p->value("caption")));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"saved 1a", "saved 1b", "new 1", "saved 2"}));
}

// The second container opens the same file with nothing loaded, so each predicate call loads an
// album row during the fetch. Forty albums with one photo each, alternating odd and even, leave 20
// matches.
TEST_F(StoreContext, PredicateMayFollowRelationshipsToRowsNotLoadedYet) {
    // Enough related rows that loading them during the fetch grows the context's tables.
    for (int i = 0; i < 40; ++i) {
        photo(album(i % 2 ? "odd" : "even"), i);
    }
    ASSERT_FALSE(context->save());
    auto fresh = openContainer(dir.path() / "test.sqlite");
    FetchRequest request("Photo");
    request.predicate = [](const ManagedObject& p) {
        return text(p.toOne("album")->value("title")) == "odd";
    };
    EXPECT_EQ(fresh->viewContext()->fetch(request).objects.size(), 20u);
}

TEST_F(StoreContext, UnknownEntityIsAnErrorNotACrash) {
    // An unknown entity yields a null object on insert, and an error with no objects on fetch.
    EXPECT_EQ(context->insertNewObject("Nope"), nullptr);
    auto result = context->fetch(FetchRequest("Nope"));
    EXPECT_TRUE(result.error);
    EXPECT_TRUE(result.objects.empty());
}

// perform queues its block on the main queue instead of running it at once. Its blocks and the
// main queue's async block run in the order they were submitted.
TEST(StoreViewContext, PerformRunsOnTheMainQueueInOrderWithOtherMainTasks) {
    auto& loop = quorbel::foundation::RunLoop::main();
    loop.resetForTesting();
    // The context is built from the test model alone, without a container.
    auto context = std::make_shared<ManagedObjectContext>(testModel());
    std::vector<int> order;
    context->perform([&] { order.push_back(1); });
    quorbel::foundation::DispatchQueue::main()->async([&] { order.push_back(2); });
    context->perform([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(StoreViewContextDeathTest, UseOffTheMainThreadStopsTheProcess) {
    // The "threadsafe" style runs each death statement in a freshly started copy of the test
    // binary, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    auto container = openContainer(dir.path() / "test.sqlite");
    auto context = container->viewContext();
    // Runs the call on a new thread and joins it, so the context's main-thread check fails inside
    // that thread. EXPECT_DEATH then matches the message it prints.
    auto offMain = [](const std::function<void()>& call) {
        std::thread thread(call);
        thread.join();
    };
    EXPECT_DEATH(offMain([&] { context->fetch(FetchRequest("Album")); }), "fetch called off the main thread");
    EXPECT_DEATH(offMain([&] { context->insertNewObject("Album"); }),
                 "insertNewObject called off the main thread");
    EXPECT_DEATH(offMain([&] { (void)context->save(); }), "save called off the main thread");
    // On the main thread the same calls work.
    context->insertNewObject("Album");
    EXPECT_FALSE(context->save());
    EXPECT_EQ(context->fetch(FetchRequest("Album")).objects.size(), 1u);
}

// Returns its input unchanged and reports int as its class. Here it serves only as an instance to
// register and look up.
class RecordingTransformer : public ValueTransformer {
public:
    const std::type_info& transformedValueClass() const override { return typeid(int); }
    std::any transformedValue(const std::any& value) const override { return value; }
};

TEST(StoreValueTransformer, RegistryGivesBackTheRegisteredInstance) {
    auto transformer = std::make_shared<RecordingTransformer>();
    // The registry returns the very instance registered under a name, null for an unknown name,
    // and null again after null is registered under the same name.
    ValueTransformer::setValueTransformer(transformer, "Recording");
    EXPECT_EQ(ValueTransformer::valueTransformer("Recording"), transformer);
    EXPECT_EQ(ValueTransformer::valueTransformer("Other"), nullptr);
    ValueTransformer::setValueTransformer(nullptr, "Recording");
    EXPECT_EQ(ValueTransformer::valueTransformer("Recording"), nullptr);
}

} // namespace
