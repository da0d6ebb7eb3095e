#include "platform/foundation/Paths.h"

#include "tests/foundation/TemporaryHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorbel::foundation;
using quorbel::foundation::testing::TemporaryHome;
namespace fs = std::filesystem;

namespace {

TEST(PathsTest, EverythingLivesBelowQuorbelHomeWhenSetAndIsCreatedOnDemand) {
    TemporaryHome home;
    const std::pair<fs::path, const char*> cases[] = {
        {paths::temporaryDirectory(), "tmp"},
        {paths::cachesDirectory(), "cache"},
        {paths::applicationSupportDirectory(), "support"},
        {paths::configDirectory(), "config"},
        {paths::picturesDirectory(), "pictures"},
    };
    for (const auto& [folder, name] : cases) {
        EXPECT_EQ(folder, home.path() / name);
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

TEST(PathsTest, WithoutQuorbelHomeTheXdgLocationsAreUsed) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("XDG_CACHE_HOME", (home.path() / "xc").string());
    home.setVariable("XDG_DATA_HOME", (home.path() / "xd").string());
    home.setVariable("XDG_CONFIG_HOME", (home.path() / "xf").string());
    home.setVariable("XDG_PICTURES_DIR", (home.path() / "pics").string());
    home.setVariable("TMPDIR", home.path().string());

    EXPECT_EQ(paths::applicationSupportDirectory(), home.path() / "xd" / "quorbel");
    // Not the data folder beside them by default: the cache and config folders are that data folder's own.
    EXPECT_EQ(paths::cachesDirectory().parent_path().parent_path(), home.path() / "xc" / "quorbel");
    EXPECT_EQ(paths::configDirectory().parent_path().parent_path(), home.path() / "xf" / "quorbel");
    EXPECT_EQ(paths::picturesDirectory(), home.path() / "pics");
    EXPECT_TRUE(fs::is_directory(home.path() / "xc" / "quorbel"));

    fs::path temporary = paths::temporaryDirectory();
    EXPECT_EQ(temporary, home.path() / ("quorbel-" + std::to_string(getuid())));
    struct stat info {};
    ASSERT_EQ(stat(temporary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PathsTest, EachDataFolderHasCacheAndSettingsOfItsOwn) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    const fs::path user = home.path() / "user";
    struct Environment {
        const char* label;
        fs::path home;
        std::optional<fs::path> data, cache, config;
    };
    // The first three are one setup spelled three ways: the folders everyone has used so far.
    const Environment environments[] = {
        {"defaults", user, std::nullopt, std::nullopt, std::nullopt},
        {"defaults spelled out", user, user / ".local/share", user / ".cache", user / ".config/"},
        {"another data folder", user, home.path() / "other", std::nullopt, std::nullopt},
        {"a third data folder", user, home.path() / "third", std::nullopt, std::nullopt},
        {"another home folder sharing the cache and config", home.path() / "guest", std::nullopt,
         user / ".cache", user / ".config"},
    };
    std::vector<std::pair<fs::path, fs::path>> folders;
    for (const auto& e : environments) {
        home.setVariable("HOME", e.home.string());
        home.setVariable("XDG_DATA_HOME", e.data ? std::optional(e.data->string()) : std::nullopt);
        home.setVariable("XDG_CACHE_HOME", e.cache ? std::optional(e.cache->string()) : std::nullopt);
        home.setVariable("XDG_CONFIG_HOME", e.config ? std::optional(e.config->string()) : std::nullopt);
        folders.emplace_back(paths::cachesDirectory(), paths::configDirectory());
        EXPECT_EQ(paths::cachesDirectory(), folders.back().first) << e.label;
        EXPECT_TRUE(fs::is_directory(folders.back().first)) << e.label;
    }
    EXPECT_EQ(folders[0].first, user / ".cache" / "quorbel");
    EXPECT_EQ(folders[0].second, user / ".config" / "quorbel");
    EXPECT_EQ(folders[1], folders[0]);
    EXPECT_EQ(folders[2].first.parent_path().parent_path(), folders[0].first) << "beside the others' caches";
    // Undo images and settings of the four distinct setups never meet.
    std::set<fs::path> undoFolders, settingsFiles;
    for (std::size_t i : {0, 2, 3, 4}) {
        undoFolders.insert(folders[i].first / "undo_cache");
        settingsFiles.insert(folders[i].second / "defaults.json");
    }
    EXPECT_EQ(undoFolders.size(), 4u);
    EXPECT_EQ(settingsFiles.size(), 4u);
}

TEST(PathsTest, PicturesFolderComesFromUserDirsWhenTheVariableIsUnset) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("XDG_PICTURES_DIR", std::nullopt);
    home.setVariable("HOME", home.path().string());
    home.setVariable("XDG_CONFIG_HOME", (home.path() / "conf").string());
    fs::create_directories(home.path() / "conf");
    std::ofstream(home.path() / "conf" / "user-dirs.dirs")
        << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(paths::picturesDirectory(), home.path() / "Bilder");
}

TEST(PathsTest, APlantedLinkInTheSharedTemporaryFolderIsNotFollowed) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("TMPDIR", home.path().string());
    fs::create_directory(home.path() / "elsewhere");
    fs::create_directory_symlink(home.path() / "elsewhere",
                                 home.path() / ("quorbel-" + std::to_string(getuid())));
    fs::path temporary = paths::temporaryDirectory();
    EXPECT_FALSE(fs::is_symlink(temporary));
    EXPECT_EQ(temporary.parent_path(), home.path());
    EXPECT_NE(fs::canonical(temporary), fs::canonical(home.path() / "elsewhere"));
}

TEST(PathsTest, VolumeCapacityIsKnownForExistingFoldersOnly) {
    TemporaryHome home;
    auto capacity = paths::volumeAvailableCapacity(paths::cachesDirectory());
    ASSERT_TRUE(capacity.has_value());
    EXPECT_GT(*capacity, 0);
    EXPECT_FALSE(paths::volumeAvailableCapacity(home.path() / "does" / "not" / "exist"));
}

} // namespace
