// Reading deferred values off the main thread: the read-only connections of a store, and loading many
// values at once through them.
#include "StoreTestSupport.h"

#include "platform/graphics/ImageCodec.h"
#include "platform/store/ReadConnectionPool.h"
#include "platform/store/SQLiteStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quorbel::store;
using namespace storetest;
using Object = std::shared_ptr<ManagedObject>;
using ImageRef = std::shared_ptr<const quorbel::graphics::Image>;
using quorbel::graphics::AffineTransform;

namespace {

// Saved albums with covers of different sizes, and one last album without a cover.
class StoreReadConnections : public ::testing::Test {
protected:
    // Six albums, i from 0 to 5, get covers that grow with i (album 0 is 40 by 30, album 5 is 75
    // by 35) and placements whose last two components are i and -i. A seventh album with neither
    // is appended last. So albums has one more entry than images, and albums.back() is always the
    // coverless one. The save must return no error before any test body runs.
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            auto album = context->insertNewObject("Album");
            images.push_back(patternImage(40 + 7 * i, 30 + i, i));
            album->setValue("cover", std::any(images.back()));
            album->setValue("placement", std::any(AffineTransform{1, 0, 0, 1, double(i), -double(i)}));
            albums.push_back(album);
        }
        albums.push_back(context->insertNewObject("Album"));
        ASSERT_FALSE(context->save());
    }

    // These helpers dereference without checking. They assume the container loaded a store and
    // that Album has a "cover" attribute.
    SQLiteStore& store() { return *context->store(); }
    const EntityDescription& albumEntity() { return *albums[0]->entity(); }
    std::size_t coverIndex() { return *albumEntity().attributeIndex("cover"); }

    // Members initialize in declaration order: dir, then file, then container, then context. They
    // are destroyed in reverse, so the store is released before the temporary directory goes away.
    TempDir dir;
    std::filesystem::path file = dir.path() / "test.sqlite";
    std::shared_ptr<PersistentContainer> container = openContainer(file);
    std::shared_ptr<ManagedObjectContext> context = container->viewContext();
    std::vector<ImageRef> images;
    std::vector<Object> albums;
};

TEST_F(StoreReadConnections, ThreadsReadingSideBySideGetTheStoredBytesExactly) {
    std::vector<std::optional<Bytes>> expected;
    for (const auto& album : albums) {
        expected.push_back(store().fetchDeferred(albumEntity(), coverIndex(), album->rowID()));
    }
    // Only the six albums with covers are checked against their images here. expected[6], for the
    // coverless album, is still what every thread must reproduce below.
    for (std::size_t i = 0; i < images.size(); ++i) {
        ASSERT_TRUE(expected[i]);
        auto decoded = quorbel::graphics::decodePNG(*expected[i]).image;
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(samePixels(*decoded, *images[i])) << i;
    }

    // More threads than connections: leases wait for a free one, and never more than three are out.
    constexpr std::size_t capacity = 3;
    // This pool is built straight on the file, apart from the store's own connections, so its
    // capacity can be chosen here.
    ReadConnectionPool pool(file, capacity);
    constexpr int threadCount = 8;
    // out counts leases currently held across threads. mostOut records the highest value out ever
    // reached.
    std::atomic<int> out{0}, mostOut{0};
    std::vector<std::vector<std::optional<Bytes>>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop variable changes. Everything else is captured by
        // reference, which holds because every thread is joined before these locals end.
        threads.emplace_back([&, t] {
            results[t].resize(albums.size());
            for (std::size_t n = 0; n < albums.size(); ++n) {
                // With seven albums, thread 2 reads rows 2, 3, 4, 5, 6, 0, 1, so the threads'
                // first reads land on different rows.
                const auto i = (n + t) % albums.size(); // each thread starts elsewhere
                auto lease = pool.lease();
                // A failed lease ends this thread early. Its remaining results stay empty, so the
                // comparison below reports it unless each skipped entry was expected to be empty.
                if (!lease) {
                    return;
                }
                // out is raised only after the lease is held, and lowered before the lease is
                // released at the end of the iteration. So it never exceeds the number of leases
                // actually out.
                const int now = ++out;
                // On failure, compare_exchange_weak reloads most, so the loop stops once mostOut
                // is at least now. For example, if mostOut is 2 and now is 3, it stores 3; a
                // thread with now 2 then sees 3 and stops.
                for (int most = mostOut; most < now && !mostOut.compare_exchange_weak(most, now);) {
                }
                // Each thread writes only its own results[t], so the result vectors need no lock.
                results[t][i] = SQLiteStore::fetchDeferred(lease->database(), albumEntity(), coverIndex(),
                                                           albums[i]->rowID());
                --out;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(results[t], expected) << "thread " << t;
    }
    EXPECT_LE(mostOut.load(), int(capacity));
    // Eight threads take seven leases each, yet at most three connections are ever opened, so
    // connections are reused across leases.
    EXPECT_GE(pool.openCount(), 1u);
    EXPECT_LE(pool.openCount(), capacity);
}

TEST_F(StoreReadConnections, AReadConnectionFindsNothingWhereNoValueIsAndCannotWrite) {
    // readConnections can return null, as the next test shows, so the pool is asserted before use.
    auto pool = store().readConnections();
    ASSERT_TRUE(pool);
    auto lease = pool->lease();
    ASSERT_TRUE(lease);
    auto& database = lease->database();
    // The fixture saved only seven rows, so row 9999 has nothing to find.
    EXPECT_EQ(SQLiteStore::fetchDeferred(database, albumEntity(), coverIndex(), 9999), std::nullopt);
    EXPECT_EQ(SQLiteStore::fetchDeferred(database, albumEntity(), coverIndex(), albums.back()->rowID()),
              std::nullopt)
        << "an album without a cover";
    EXPECT_TRUE(SQLiteStore::fetchDeferred(database, albumEntity(), coverIndex(), albums[0]->rowID()));

    // Neither a write nor a checkpoint (which would empty the log into the file) changes anything.
    const std::filesystem::path log = file.string() + "-wal";
    // logBefore must be non-empty, meaning the fixture's save still sits in the log. Otherwise an
    // unchanged log would say nothing about whether the checkpoint was refused.
    const auto before = fileBytes(file), logBefore = fileBytes(log);
    ASSERT_FALSE(logBefore.empty());
    // Covers live in their own "Album.cover" table, apart from the Album row.
    EXPECT_FALSE(database.exec("DELETE FROM \"Album.cover\"").ok());
    EXPECT_FALSE(database.exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(fileBytes(log), logBefore);
}

TEST_F(StoreReadConnections, NoneForAStoreInsideATransactionOrInMemory) {
    // begin returning no error means the transaction is open. While it is open, the store hands
    // out no read connections.
    ASSERT_FALSE(store().begin());
    EXPECT_EQ(store().readConnections(), nullptr) << "other connections cannot see what it writes";
    store().rollback();
    EXPECT_NE(store().readConnections(), nullptr);

    // A store in memory has no file that another connection could open, so it never offers read
    // connections.
    auto inMemory = openContainer(SQLiteStore::inMemoryPath);
    EXPECT_EQ(inMemory->viewContext()->store()->readConnections(), nullptr);
}

TEST_F(StoreReadConnections, TheyCloseBeforeTheStoreSoItsCloseStillFoldsTheLogIn) {
    {
        auto lease = store().readConnections()->lease();
        ASSERT_TRUE(lease);
        EXPECT_TRUE(SQLiteStore::fetchDeferred(lease->database(), albumEntity(), coverIndex(), 1));
    }
    const std::filesystem::path log = file.string() + "-wal";
    EXPECT_TRUE(std::filesystem::exists(log));
    // Objects, then context, then container are dropped, so nothing is left holding the store when
    // the last reset closes it.
    albums.clear();
    context.reset();
    container.reset();
    // Only the last connection to close folds the log into the file and removes it.
    EXPECT_FALSE(std::filesystem::exists(log));
    // All six saved covers are now in the main file itself; the seventh album has none.
    EXPECT_EQ(rawQuery(file, "SELECT COUNT(*) FROM \"Album.cover\""), "6");
}

TEST(StoreReadConnectionFile, AStoreOpenedByARelativePathIsReadFromItsFileAfterTheDirectoryChanges) {
    TempDir dir, elsewhere;
    const auto previous = std::filesystem::current_path();
    // The container is opened by a path relative to dir.
    std::filesystem::current_path(dir.path());
    auto container = openContainer("relative.sqlite");
    auto context = container->viewContext();
    auto album = context->insertNewObject("Album");
    album->setValue("cover", std::any(patternImage(9, 9, 9)));
    ASSERT_FALSE(context->save());
    // The directory changes before the lease is taken. A relative path resolved now would point
    // into elsewhere, where no such file exists.
    std::filesystem::current_path(elsewhere.path());

    auto lease = context->store()->readConnections()->lease();
    // The working directory is restored at once so later tests are unaffected, before any
    // assertion can return early.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(lease);
    const auto& entity = *album->entity();
    EXPECT_TRUE(SQLiteStore::fetchDeferred(lease->database(), entity, *entity.attributeIndex("cover"),
                                           album->rowID()));
}

// Loading covers and placements together, through read connections for a file and on the calling
// thread for a store in memory: the same values either way.
TEST(StoreDeferredLoading, ValuesLoadedTogetherAreTheSavedOnes) {
    for (bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "file");
        TempDir dir;
        auto container = openContainer(inMemory ? std::filesystem::path(SQLiteStore::inMemoryPath)
                                                : dir.path() / "test.sqlite");
        auto context = container->viewContext();
        std::vector<ImageRef> images;
        for (int i = 0; i < 5; ++i) {
            auto album = context->insertNewObject("Album");
            album->setValue("title", std::to_string(i));
            images.push_back(patternImage(20 + i, 10, 50 + i));
            album->setValue("cover", std::any(images.back()));
            album->setValue("placement", std::any(AffineTransform{2, 0, 0, 2, double(i), 0}));
        }
        // The sixth album has only the title "5", which the check below maps to i == 5.
        context->insertNewObject("Album")->setValue("title", std::string("5"));
        ASSERT_FALSE(context->save());
        // reset discards the context's objects, so the fetch starts from the stored rows.
        context->reset();

        auto albums = context->fetch(FetchRequest("Album")).objects;
        ASSERT_EQ(albums.size(), 6u);
        // The names include "title", an ordinary attribute, and "unknown", which is not in the
        // model. The call must accept both.
        ManagedObject::loadDeferredValues(albums, {"cover", "placement", "title", "unknown"});
        if (!inMemory) {
            // Only the file store has a pool. A connection opened in it shows the load went
            // through read connections.
            EXPECT_GE(context->store()->readConnections()->openCount(), 1u);
        }
        for (const auto& album : albums) {
            // Each album is matched to its image by title, so fetch order does not matter.
            const auto i = std::stoi(std::get<std::string>(album->value("title")));
            auto cover = album->transformable<ImageRef>("cover");
            auto placement = album->transformable<AffineTransform>("placement");
            if (i == 5) {
                EXPECT_FALSE(cover);
                EXPECT_FALSE(placement);
                continue;
            }
            ASSERT_TRUE(cover && *cover) << i;
            EXPECT_TRUE(samePixels(**cover, *images[i])) << i;
            ASSERT_TRUE(placement) << i;
            // The expected values come from AffineTransform{2, 0, 0, 2, i, 0}, set when the album
            // was saved.
            EXPECT_EQ(placement->tx, double(i));
            EXPECT_EQ(placement->a, 2.0);
        }
    }
}

} // namespace
