#include "platform/foundation/Paths.h"

#include "tests/foundation/TemporaryHome.h"

#include <fstream>
#include <gtest/gtest.h>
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

    EXPECT_EQ(paths::cachesDirectory(), home.path() / "xc" / "quorbel");
    EXPECT_EQ(paths::applicationSupportDirectory(), home.path() / "xd" / "quorbel");
    EXPECT_EQ(paths::configDirectory(), home.path() / "xf" / "quorbel");
    EXPECT_EQ(paths::picturesDirectory(), home.path() / "pics");
    EXPECT_TRUE(fs::is_directory(home.path() / "xc" / "quorbel"));

    fs::path temporary = paths::temporaryDirectory();
    EXPECT_EQ(temporary, home.path() / ("quorbel-" + std::to_string(getuid())));
    struct stat info {};
    ASSERT_EQ(stat(temporary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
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
