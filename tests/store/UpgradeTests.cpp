// Stores written by an older model: opened, upgraded in one transaction with a copy kept meanwhile, and
// saving again afterwards.
#include "StoreTestSupport.h"

#include "platform/store/SQLiteStore.h"

#include <gtest/gtest.h>

using namespace quorbel::store;
using namespace storetest;

namespace {

using Object = std::shared_ptr<ManagedObject>;

// The version-1 database checked in beside the tests: one album "Summer" with an 8x6 cover and two
// photos, "first" and "second", written before Photo.rating (required, default 3) existed.
std::filesystem::path copyOfVersionOne(const TempDir& dir) {
    const auto source = std::filesystem::path(QUORBEL_FIXTURES_DIR) / "store/version-1.sqlite";
    const auto file = dir.path() / "store.sqlite";
    std::filesystem::copy_file(source, file);
    return file;
}

std::shared_ptr<PersistentContainer> load(const std::filesystem::path& file,
                                          std::shared_ptr<const ManagedObjectModel> model,
                                          std::optional<StoreError>* error) {
    auto container = std::make_shared<PersistentContainer>("Test", std::move(model));
    container->persistentStoreDescriptions().front().url = file;
    container->loadPersistentStores(
        [&](const PersistentStoreDescription&, const std::optional<StoreError>& e) { *error = e; });
    return container;
}

template <class T> std::optional<T> as(const Value& value) {
    auto held = std::get_if<T>(&value);
    return held ? std::optional<T>(*held) : std::nullopt;
}

std::vector<Object> photos(PersistentContainer& container) {
    FetchRequest request("Photo");
    request.sortDescriptors = {{"position", true}};
    return container.viewContext()->fetch(request).objects;
}

TEST(StoreUpgrade, VersionOneFileOpensWithTheCurrentModelAndKeepsSaving) {
    TempDir dir;
    const auto file = copyOfVersionOne(dir);
    ASSERT_EQ(rawQuery(file, "SELECT version FROM schema_version"), "1");
    {
        auto container = openContainer(file, 2);
        ASSERT_TRUE(container->isLoaded());
        EXPECT_FALSE(std::filesystem::exists(SQLiteStore::upgradeBackupPath(file, 1)));
        auto rows = photos(*container);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(as<std::int64_t>(rows[0]->value("rating")), 3);
        // An edit that has nothing to do with the new attribute must save.
        rows[1]->setValue("caption", std::string("edited"));
        ASSERT_FALSE(container->viewContext()->save());
    }
    EXPECT_EQ(rawQuery(file, "SELECT version FROM schema_version"), "2");
    EXPECT_EQ(rawQuery(file, "SELECT COUNT(*) FROM Photo WHERE rating = 3"), "2");
    auto container = openContainer(file, 2);
    auto rows = photos(*container);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(as<std::string>(rows[0]->value("caption")), "first");
    EXPECT_EQ(as<std::string>(rows[1]->value("caption")), "edited");
    auto album = rows[0]->toOne("album");
    ASSERT_TRUE(album);
    auto cover = album->transformable<std::shared_ptr<const quorbel::graphics::Image>>("cover");
    ASSERT_TRUE(cover && *cover);
    EXPECT_TRUE(samePixels(**cover, *patternImage(8, 6, 4)));
}

TEST(StoreUpgrade, EmptyRequiredValueReadsAsItsDefault) {
    TempDir dir;
    const auto file = dir.path() / "store.sqlite";
    {
        auto container = openContainer(file, 2);
        container->viewContext()->insertNewObject("Photo");
        ASSERT_FALSE(container->viewContext()->save());
    }
    ASSERT_EQ(rawQuery(file, "UPDATE Photo SET rating = NULL, position = NULL"), "");
    auto container = openContainer(file, 2);
    auto rows = photos(*container);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(as<std::int64_t>(rows[0]->value("rating")), 3);
    EXPECT_EQ(as<double>(rows[0]->value("position")), 0.0);
    rows[0]->setValue("caption", std::string("saved"));
    EXPECT_FALSE(container->viewContext()->save());
}

TEST(StoreUpgrade, StepsRunInVersionOrderInsideTheUpgradeWithACopyKeptMeanwhile) {
    TempDir dir;
    const auto file = copyOfVersionOne(dir);
    const auto backup = SQLiteStore::upgradeBackupPath(file, 1);
    std::vector<int> ran;
    bool copyExisted = false;
    auto step = [&](int version, const char* sql) {
        return MigrationStep{version, [&ran, &copyExisted, backup, version, sql](sqlite::Database& db) {
                                 ran.push_back(version);
                                 copyExisted = std::filesystem::exists(backup);
                                 return db.exec(sql);
                             }};
    };
    auto model = [&](std::vector<MigrationStep> steps) {
        return std::make_shared<const ManagedObjectModel>(4, testModel(2)->entities(), std::move(steps));
    };
    // Given out of order; the step for version 1 is already behind the file, the one for 5 ahead of the
    // model: neither runs. Step 3 reads what step 2 wrote.
    const std::vector<MigrationStep> good = {
        step(3, "UPDATE Photo SET caption = caption || '+3' WHERE rating = 4"), step(5, "SELECT 1"),
        step(2, "UPDATE Photo SET rating = rating + 1"), step(1, "SELECT 1"), step(4, "SELECT 1")};

    // A failing step refuses the store and rolls everything back: the file stays at version 1.
    std::optional<StoreError> error;
    load(file, model({good[2], step(3, "UPDATE NoSuchTable SET x = 1")}), &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
    EXPECT_TRUE(copyExisted);
    EXPECT_EQ(rawQuery(file, "SELECT version FROM schema_version"), "1");
    EXPECT_EQ(rawQuery(file, "SELECT COUNT(*) FROM pragma_table_info('Photo') WHERE name = 'rating'"), "0");
    // The copy of a failed upgrade is left for the user.
    EXPECT_EQ(rawQuery(backup, "SELECT caption FROM Photo ORDER BY _pk"), "first");

    ran.clear();
    copyExisted = false;
    auto container = load(file, model(good), &error);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(copyExisted);
    EXPECT_FALSE(std::filesystem::exists(backup));
    auto rows = photos(*container);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(as<std::int64_t>(rows[0]->value("rating")), 4);
    EXPECT_EQ(as<std::string>(rows[0]->value("caption")), "first+3");
    EXPECT_EQ(rawQuery(file, "SELECT version FROM schema_version"), "4");

    // Opened again at the same version, nothing runs.
    container.reset();
    ran.clear();
    load(file, model(good), &error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(ran.empty());
}

} // namespace
