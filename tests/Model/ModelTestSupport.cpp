/*
 * Shared helpers for the model tests: a temporary home folder set through the environment for one
 * test's lifetime, a projects container opened on a SQLite file in a chosen folder, deterministic
 * pattern images with a pixel comparison, and a direct SQL query for checking what a store file
 * holds.
 */
#include "ModelTestSupport.h"

#include "Model/ProjectsDataModel.h"
#include "Model/UIImageTransformer.h"
#include "platform/store/SQLite.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace modeltest {

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-model-XXXXXX").string();
    // mkdtemp replaces the X's in place with a unique name and creates the folder.
    path_ = mkdtemp(pattern.data());
    setenv("QUORBEL_HOME", path_.c_str(), 1);
    // Registering the image transformer under its name lets the store find it by that name.
    quorbel::store::ValueTransformer::setValueTransformer(std::make_shared<UIImageTransformer>(),
                                                          UIImageTransformer::name);
}

TempHome::~TempHome() {
    unsetenv("QUORBEL_HOME");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing in the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::shared_ptr<quorbel::store::PersistentContainer> projectsContainer(const std::filesystem::path& folder) {
    auto container = ProjectsStore::makeContainer();
    // The store file is pointed into the given folder before loading, and any load error becomes a
    // test failure.
    container->persistentStoreDescriptions().front().url = folder / "Projects.sqlite";
    EXPECT_TRUE(ProjectsStore::loadStores(
        *container, [](const quorbel::store::StoreError& e) { ADD_FAILURE() << e.description(); }));
    return container;
}

std::shared_ptr<const quorbel::graphics::Image> patternImage(int width, int height, int seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Each channel wraps modulo 256 and includes the seed, so the seeds used in these
            // tests give different images of the same size.
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 13 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed * 5);
            p[3] = 255;
        }
    }
    return quorbel::graphics::Image::adopt(width, height, std::move(pixels));
}

bool samePixels(const quorbel::graphics::Image& a, const quorbel::graphics::Image& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

std::string rawQuery(const std::filesystem::path& file, const std::string& sql) {
    using namespace quorbel::store::sqlite;
    Status status;
    auto db = Database::open(file.string(), Database::Mode::ReadWrite, &status);
    if (!db) {
        return "open failed";
    }
    auto statement = db->prepare(sql, &status);
    if (!statement) {
        return "prepare failed: " + status.message;
    }
    // Returns the first column of the first row as text, an empty string when no row comes back,
    // or a short failure message.
    return statement->step() ? statement->columnText(0) : "";
}

} // namespace modeltest
