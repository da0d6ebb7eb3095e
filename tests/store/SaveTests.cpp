// Saving: one transaction, failures that keep pending changes, only changed rows and columns written,
// and transformable values that come back exactly.
#include "StoreTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/store/SQLite.h"
#include "platform/store/SQLiteStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace quorbel::store;
using namespace storetest;
using Object = std::shared_ptr<ManagedObject>;
using ImageRef = std::shared_ptr<const quorbel::graphics::Image>;
using quorbel::graphics::AffineTransform;

namespace {

// Each test gets a fresh temporary directory and store. count reads the file through rawQuery by
// path, while exec runs on the store's own connection, so tables and triggers it creates are seen
// by later saves.
class StoreSave : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "test.sqlite";
    std::shared_ptr<PersistentContainer> container = openContainer(file);
    std::shared_ptr<ManagedObjectContext> context = container->viewContext();

    std::string count(const std::string& table) {
        return rawQuery(file, "SELECT COUNT(*) FROM \"" + table + "\"");
    }
    void exec(const std::string& sql) { ASSERT_TRUE(context->store()->database().exec(sql).ok()) << sql; }
    // reset drops the in-memory objects, so the single fetched object is read back from storage.
    // It returns nullptr when nothing is found, after the count expectation has already reported
    // it.
    Object reloadOnly(const std::string& entity) {
        context->reset();
        auto objects = context->fetch(FetchRequest(entity)).objects;
        EXPECT_EQ(objects.size(), 1u);
        return objects.empty() ? nullptr : objects[0];
    }
};

TEST_F(StoreSave, AFailedSaveWritesNothingAndKeepsEveryChangeForTheNextSave) {
    // This album is committed first, so the next save must update it rather than insert it.
    auto saved = context->insertNewObject("Album");
    ASSERT_FALSE(context->save());
    saved->setValue("title", std::string("renamed"));
    auto album = context->insertNewObject("Album");
    for (int i = 0; i < 3; ++i) {
        auto photo = context->insertNewObject("Photo");
        photo->setToOne("album", album);
    }
    // The Photo rows are written after the Album row in the same transaction; the trigger fails the third.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Photo WHEN (SELECT COUNT(*) FROM Photo) >= 2 "
         "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");

    // The trigger lets the first two Photo inserts through and aborts the third. The whole
    // transaction is undone.
    auto error = context->save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, StoreError::saveFailed);
    // Only the first album remains, and its rename is rolled back too, so the title is still NULL.
    EXPECT_EQ(count("Album"), "1");
    EXPECT_EQ(count("Photo"), "0");
    EXPECT_EQ(rawQuery(file, "SELECT title IS NULL FROM Album"), "1");
    // The in-memory state keeps every pending change. The new album is still inserted with rowID
    // 0, so any row id assigned during the failed attempt was not kept.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(album->isInserted());
    EXPECT_EQ(album->rowID(), 0);

    exec("DROP TRIGGER refuse");
    // Once the trigger is gone, the same context writes everything: the rename, the second album
    // and all three photos.
    ASSERT_FALSE(context->save());
    EXPECT_EQ(count("Album"), "2");
    EXPECT_EQ(count("Photo"), "3");
    EXPECT_EQ(rawQuery(file, "SELECT title FROM Album WHERE title IS NOT NULL"), "renamed");
    // The photos must point at the row id the new album received in this successful save.
    EXPECT_EQ(rawQuery(file, "SELECT COUNT(*) FROM Photo WHERE album = " + std::to_string(album->rowID())),
              "3");
}

TEST_F(StoreSave, AMissingRequiredValueFailsValidationBeforeAnyWrite) {
    auto album = context->insertNewObject("Album");
    // Clearing count makes a value required by the model absent. The save fails validation before
    // any row is written, as the zero count shows.
    album->setValue("count", std::monostate{});
    auto error = context->save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, StoreError::validation);
    EXPECT_EQ(count("Album"), "0");
    album->setValue("count", std::int64_t{1});
    EXPECT_FALSE(context->save());
    EXPECT_EQ(count("Album"), "1");
}

TEST_F(StoreSave, OnlyChangedRowsAndColumnsAreWritten) {
    std::vector<Object> albums;
    for (int i = 0; i < 3; ++i) {
        albums.push_back(context->insertNewObject("Album"));
        albums.back()->setValue("cover", std::any(patternImage(32, 32, i)));
    }
    ASSERT_FALSE(context->save());
    // Each trigger appends one entry to writes. 'cover' marks an update or insert on
    // "Album.cover"; 'row' marks an update of an Album row.
    exec("CREATE TABLE writes (what TEXT)");
    exec("CREATE TRIGGER cover_replaced AFTER UPDATE ON \"Album.cover\" BEGIN INSERT INTO writes VALUES "
         "('cover'); "
         "END");
    exec("CREATE TRIGGER cover_added AFTER INSERT ON \"Album.cover\" BEGIN INSERT INTO writes VALUES "
         "('cover'); END");
    exec("CREATE TRIGGER row_written AFTER UPDATE ON Album BEGIN INSERT INTO writes VALUES ('row'); END");

    // Changing a plain attribute must update the Album row only, without touching any cover.
    albums[1]->setValue("title", std::string("only this"));
    ASSERT_FALSE(context->save());
    EXPECT_EQ(rawQuery(file, "SELECT group_concat(what) FROM writes"), "row");

    exec("DELETE FROM writes");
    albums[2]->setValue("cover", std::any(patternImage(32, 32, 9)));
    ASSERT_FALSE(context->save());
    // A new image rewrites that image only, not the row with its other values.
    EXPECT_EQ(rawQuery(file, "SELECT group_concat(what) FROM writes"), "cover");

    // Nothing changed: no transaction at all.
    exec("DELETE FROM writes");
    // Album 0 never had a title, as it was inserted without one. Clearing it again is no change,
    // so hasChanges stays false.
    albums[0]->setValue("title", std::monostate{});
    EXPECT_FALSE(context->hasChanges());
    ASSERT_FALSE(context->save());
    // No trigger fired, so the save wrote nothing.
    EXPECT_EQ(rawQuery(file, "SELECT COUNT(*) FROM writes"), "0");
}

TEST_F(StoreSave, TransformableValuesComeBackExactly) {
    auto image = patternImage(67, 41, 3);
    // These doubles include the largest finite value, negative zero, a subnormal and a tiny normal
    // value, plus 1/3, which is not exact. memcmp is used below because == would treat -0.0 and
    // 0.0 as equal.
    const AffineTransform transform{0.1,  -2.5e-300, std::numeric_limits<double>::max(),
                                    -0.0, 1.0 / 3.0, 1e-310};
    auto album = context->insertNewObject("Album");
    album->setValue("cover", std::any(image));
    album->setValue("placement", std::any(transform));
    auto uuid = quorbel::foundation::UUID();
    album->setValue("uuid", uuid);
    album->setValue("created", quorbel::foundation::Date(1765700000.123456));
    // The date is compared with == after reloading, so its fractional seconds must survive storage
    // without rounding.
    ASSERT_FALSE(context->save());

    auto loaded = reloadOnly("Album");
    auto cover = loaded->transformable<ImageRef>("cover");
    ASSERT_TRUE(cover && *cover);
    EXPECT_TRUE(samePixels(**cover, *image));
    auto placement = loaded->transformable<AffineTransform>("placement");
    ASSERT_TRUE(placement);
    EXPECT_EQ(std::memcmp(&*placement, &transform, sizeof transform), 0); // all six doubles, bit for bit
    EXPECT_EQ(loaded->uuidValue("uuid"), uuid);
    EXPECT_EQ(loaded->dateValue("created")->timeIntervalSince1970(), 1765700000.123456);
    // Read as another type, a transformable is absent.
    EXPECT_FALSE(loaded->transformable<AffineTransform>("cover"));
}

TEST_F(StoreSave, WrongTypedOrDamagedTransformablesReadAsAbsent) {
    auto album = context->insertNewObject("Album");
    // Neither codec handles a string cover or an int placement. Both are stored as absent, so the
    // side tables stay empty.
    album->setValue("cover", std::any(std::string("not an image")));
    album->setValue("placement", std::any(42));
    ASSERT_FALSE(context->save());
    EXPECT_EQ(
        rawQuery(
            file,
            "SELECT (SELECT COUNT(*) FROM \"Album.cover\") + (SELECT COUNT(*) FROM \"Album.placement\")"),
        "0");

    // These rows are keyed 1, the only album's row id in this fresh store. The bytes must not
    // decode to a value; they read as absent instead of failing the load.
    exec("INSERT INTO \"Album.cover\" VALUES (1, x'89504E470D0A1A0A0000')");
    exec("INSERT INTO \"Album.placement\" VALUES (1, x'0102')");
    auto loaded = reloadOnly("Album");
    EXPECT_FALSE(loaded->transformableValue("cover").has_value());
    EXPECT_FALSE(loaded->transformableValue("placement").has_value());
}

// Several images in one save are encoded side by side: each must still land in its own row, and those
// encoded ahead must be the ones stored.
TEST_F(StoreSave, ImagesSavedTogetherComeBackExactlyEachInItsOwnRow) {
    for (bool encodedAhead : {false, true}) {
        SCOPED_TRACE(encodedAhead ? "encoded ahead" : "encoded by the save");
        // Each pass first deletes and saves away the albums from the previous pass. On the first
        // pass there is nothing to delete.
        context->reset();
        for (const auto& album : context->fetch(FetchRequest("Album")).objects) {
            context->deleteObject(album);
        }
        ASSERT_FALSE(context->save());
        std::map<std::string, ImageRef> covers;
        for (int seed = 1; seed <= 5; ++seed) {
            auto title = "album " + std::to_string(seed);
            // Each seed gives a different size, so a cover stored in the wrong row fails
            // samePixels for that title.
            covers[title] = patternImage(40 + seed, 30 + 2 * seed, seed);
            auto album = context->insertNewObject("Album");
            album->setValue("title", title);
            album->setValue("cover", std::any(covers[title]));
        }
        if (encodedAhead) {
            bool done = false;
            // Encoding runs off the main thread and reports back through the main run loop.
            // runUntil spins that loop until done is set, within a limit of 60.0.
            context->encodeChangesInBackground([&] { done = true; });
            ASSERT_TRUE(quorbel::foundation::RunLoop::main().runUntil([&] { return done; }, 60.0));
        }
        ASSERT_FALSE(context->save());

        context->reset();
        auto albums = context->fetch(FetchRequest("Album")).objects;
        ASSERT_EQ(albums.size(), covers.size());
        for (const auto& album : albums) {
            auto value = album->value("title");
            auto title = std::get_if<std::string>(&value);
            ASSERT_TRUE(title && covers.count(*title));
            auto cover = album->transformable<ImageRef>("cover");
            ASSERT_TRUE(cover && *cover) << *title;
            EXPECT_TRUE(samePixels(**cover, *covers[*title])) << *title;
        }
    }
}

} // namespace

namespace {

// Stores ints; a negative one cannot be encoded. Counts the values it was asked to encode.
class NonNegativeCodec final : public ValueCodec {
public:
    // Atomic because encode may run on several threads at once during a save. Mutable because
    // encode is const.
    mutable std::atomic<int> encodeCount = 0;

    std::optional<std::vector<std::uint8_t>> encode(const std::any& value) const override {
        ++encodeCount;
        // The pointer form of any_cast returns null for a non-int instead of throwing. A non-int
        // and a negative int both fail the encode.
        auto n = std::any_cast<int>(&value);
        if (!n || *n < 0) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(*n)};
    }
    std::any decode(std::span<const std::uint8_t> bytes) const override {
        // Anything but exactly one byte decodes to an empty any.
        return bytes.size() == 1 ? std::any(int{bytes[0]}) : std::any();
    }
    bool isEqual(const std::any& a, const std::any& b) const override {
        auto x = std::any_cast<int>(&a);
        auto y = std::any_cast<int>(&b);
        // Two ints are equal when their values match; two non-ints count as equal; an int and a
        // non-int never do.
        return x && y ? *x == *y : !x && !y;
    }
    // Only ints belong to this codec. A value of another type is stored as absent instead of
    // failing the save.
    bool handles(const std::any& value) const override { return std::any_cast<int>(&value) != nullptr; }
};

// One entity, "Gauge", whose one attribute "level" goes through NonNegativeCodec.
class StoreSaveEncoding : public ::testing::Test {
protected:
    // codec is initialized before the constructor body runs, so the attribute here gets the shared
    // instance the tests inspect later.
    StoreSaveEncoding() {
        AttributeDescription level;
        level.name = "level";
        level.type = AttributeType::transformable;
        level.codec = codec;
        auto gauge = std::make_shared<EntityDescription>("Gauge", "Gauge", nullptr, std::vector{level},
                                                         std::vector<RelationshipDescription>{});
        auto model = std::make_shared<const ManagedObjectModel>(
            1, std::vector<std::shared_ptr<const EntityDescription>>{gauge});
        container = std::make_unique<PersistentContainer>("Test", model);
        container->persistentStoreDescriptions().front().url = dir.path() / "gauge.sqlite";
        // No callback is passed, so a load failure shows up only when a test asserts the store
        // exists.
        container->loadPersistentStores(nullptr);
        context = container->viewContext();
    }

    // The stored levels in row order, as hex bytes.
    std::string storedLevels() {
        // Ordering by _pk gives insertion order. For example, levels 1 and 2 read as "01,02".
        return rawQuery(dir.path() / "gauge.sqlite",
                        "SELECT group_concat(hex(value), ',') FROM (SELECT value FROM \"Gauge.level\" "
                        "ORDER BY _pk)");
    }
    std::vector<Object> insertGauges(std::vector<int> levels) {
        std::vector<Object> gauges;
        for (int level : levels) {
            gauges.push_back(context->insertNewObject("Gauge"));
            gauges.back()->setValue("level", std::any(level));
        }
        return gauges;
    }
    // levels must have at least as many entries as gauges.
    void setLevels(const std::vector<Object>& gauges, std::vector<int> levels) {
        for (std::size_t i = 0; i < gauges.size(); ++i) {
            gauges[i]->setValue("level", std::any(levels[i]));
        }
    }
    void encodeAhead() {
        bool done = false;
        context->encodeChangesInBackground([&] { done = true; });
        ASSERT_TRUE(quorbel::foundation::RunLoop::main().runUntil([&] { return done; }, 60.0));
    }

    std::shared_ptr<NonNegativeCodec> codec = std::make_shared<NonNegativeCodec>();
    TempDir dir;
    std::unique_ptr<PersistentContainer> container;
    std::shared_ptr<ManagedObjectContext> context;
};

TEST_F(StoreSaveEncoding, AValueThatCannotBeEncodedFailsTheSaveAndKeepsWhatWasStored) {
    ASSERT_TRUE(context->store());
    auto object = context->insertNewObject("Gauge");
    object->setValue("level", std::any(7));
    // 7 is now stored as the single byte 07.
    ASSERT_FALSE(context->save());

    // -1 cannot be encoded, so the save fails, keeps its pending change, and leaves the stored 07
    // as it was.
    object->setValue("level", std::any(-1));
    auto error = context->save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, StoreError::saveFailed);
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(rawQuery(dir.path() / "gauge.sqlite", "SELECT hex(value) FROM \"Gauge.level\""), "07");

    // A value of another type is not the codec's to encode: it is stored as absent, as before.
    object->setValue("level", std::any(std::string("seven")));
    EXPECT_FALSE(context->save());
    EXPECT_EQ(rawQuery(dir.path() / "gauge.sqlite", "SELECT COUNT(*) FROM \"Gauge.level\""), "0");
}

TEST_F(StoreSaveEncoding, OneValueThatCannotBeEncodedAmongSeveralFailsTheWholeSave) {
    auto gauges = insertGauges({1, 2, 3, 4});
    ASSERT_FALSE(context->save());
    for (bool encodedAhead : {false, true}) {
        SCOPED_TRACE(encodedAhead ? "encoded ahead" : "encoded by the save");
        // Both passes start from the same values. The second pass proves that failing once and
        // encoding again ahead still refuses the whole save.
        setLevels(gauges, {5, 6, -1, 8});
        if (encodedAhead) {
            encodeAhead();
        }
        auto error = context->save();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, StoreError::saveFailed);
        EXPECT_TRUE(context->hasChanges());
        // Neither 5, 6 nor 8 was written, even though each of them could be encoded.
        EXPECT_EQ(storedLevels(), "01,02,03,04");
    }
    // With the third value valid, the four pending levels are written together.
    gauges[2]->setValue("level", std::any(7));
    EXPECT_FALSE(context->save());
    EXPECT_EQ(storedLevels(), "05,06,07,08");
}

TEST_F(StoreSaveEncoding, ValuesEncodedAheadAreStoredWithoutEncodingThemAgainUnlessTheyChanged) {
    auto gauges = insertGauges({1, 2, 3});
    ASSERT_FALSE(context->save());

    setLevels(gauges, {4, 5, 6});
    codec->encodeCount = 0;
    encodeAhead();
    // Encoding ahead encodes each of the three changed values once.
    EXPECT_EQ(codec->encodeCount, 3);
    EXPECT_EQ(storedLevels(), "01,02,03") << "encoding ahead writes nothing";

    // This change comes after the encoding ahead, so that earlier result for gauge 1 must not be
    // stored.
    gauges[1]->setValue("level", std::any(9));
    ASSERT_FALSE(context->save());
    // Only gauge 1 is encoded again, which brings the count from 3 to 4. The other two reuse the
    // encodings made ahead.
    EXPECT_EQ(codec->encodeCount, 4) << "only the value changed since is encoded by the save";
    EXPECT_EQ(storedLevels(), "04,09,06");
    EXPECT_FALSE(context->hasChanges());
}

} // namespace
