/*
 * Tests how the app's folders are found: below QUORBEL_HOME when it is set, and otherwise from the
 * XDG variables, HOME and user-dirs.dirs. Each test makes a TemporaryHome, a scratch folder under
 * which every folder resolves by default. Its setVariable sets a variable, or unsets it when given
 * nullopt, before a test asks paths:: for a folder. Asking for a folder also creates it. Further
 * tests cover cache and config folders kept apart for each data folder, the per-user temporary
 * folder with its mode and its handling of a planted link, and the free capacity of a volume.
 */
#include "platform/foundation/Paths.h"

#include "tests/foundation/TemporaryHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quorbel::foundation;
using quorbel::foundation::testing::TemporaryHome;
namespace fs = std::filesystem;

namespace {

// Each folder of the app asked for now, with the name it has below QUORBEL_HOME.
std::vector<std::pair<fs::path, const char*>> foldersBelowHome() {
    // Each accessor is called here, and calling it creates the folder, so the list must be built
    // after the environment is set.
    return {
        {paths::temporaryDirectory(), "tmp"},
        {paths::cachesDirectory(), "cache"},
        {paths::applicationSupportDirectory(), "support"},
        {paths::configDirectory(), "config"},
        {paths::picturesDirectory(), "pictures"},
    };
}

TEST(PathsTest, EverythingLivesBelowQuorbelHomeWhenSetAndIsCreatedOnDemand) {
    // With only a TemporaryHome in place, each folder sits directly below its path under a fixed
    // short name.
    TemporaryHome home;
    const auto cases = foldersBelowHome();
    for (const auto& [folder, name] : cases) {
        EXPECT_EQ(folder, home.path() / name);
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

// A relative QUORBEL_HOME ("homes/h1" for a test's home) is that folder below the current one, never the
// person's own data folder; an empty one is as good as unset.
TEST(PathsTest, ARelativeQuorbelHomeIsBelowTheCurrentFolderAndAnEmptyOneIsUnset) {
    TemporaryHome home;
    const fs::path user = home.path() / "user";
    // HOME points at a folder that is never made, so if it exists afterwards, the default
    // locations were used.
    home.setVariable("HOME", user.string());
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"}) {
        home.setVariable(variable, std::nullopt);
    }
    const fs::path started = fs::current_path();
    // Moving into the scratch folder makes the relative QUORBEL_HOME resolve inside it.
    fs::current_path(home.path());
    // BackTo restores the starting folder even when an ASSERT ends the test early, so later tests
    // do not run from a folder that has been removed.
    struct BackTo {
        fs::path folder;
        ~BackTo() { fs::current_path(folder); }
    } backTo{started};
    // This is read back from the process, because the relative value is resolved against the
    // current folder and not against home.path() as written.
    const fs::path here = fs::current_path();

    home.setVariable("QUORBEL_HOME", "homes/h1");
    const auto cases = foldersBelowHome();
    for (const auto& [folder, name] : cases) {
        EXPECT_TRUE(folder.is_absolute()) << folder;
        // "homes/h1" is joined to the current folder at the time of the call, which gives an
        // absolute path.
        EXPECT_EQ(folder, here / "homes" / "h1" / name);
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    EXPECT_FALSE(fs::exists(user)) << "the default folders were used";

    home.setVariable("QUORBEL_HOME", "");
    // An empty value falls back to HOME's default data folder, .local/share/quorbel.
    EXPECT_EQ(paths::applicationSupportDirectory(), user / ".local/share/quorbel");
}

TEST(PathsTest, WithoutQuorbelHomeTheXdgLocationsAreUsed) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("XDG_CACHE_HOME", (home.path() / "xc").string());
    home.setVariable("XDG_DATA_HOME", (home.path() / "xd").string());
    home.setVariable("XDG_CONFIG_HOME", (home.path() / "xf").string());
    home.setVariable("XDG_PICTURES_DIR", (home.path() / "pics").string());
    // TMPDIR decides where the per-user temporary folder is made.
    home.setVariable("TMPDIR", home.path().string());

    EXPECT_EQ(paths::applicationSupportDirectory(), home.path() / "xd" / "quorbel");
    // Not the data folder beside them by default: the cache and config folders are that data folder's own.
    EXPECT_EQ(paths::cachesDirectory().parent_path().parent_path(), home.path() / "xc" / "quorbel");
    EXPECT_EQ(paths::configDirectory().parent_path().parent_path(), home.path() / "xf" / "quorbel");
    EXPECT_EQ(paths::picturesDirectory(), home.path() / "pics");
    EXPECT_TRUE(fs::is_directory(home.path() / "xc" / "quorbel"));

    fs::path temporary = paths::temporaryDirectory();
    // The folder is named after the user id: for uid 1000, quorbel-1000.
    EXPECT_EQ(temporary, home.path() / ("quorbel-" + std::to_string(getuid())));
    struct stat info {};
    ASSERT_EQ(stat(temporary.c_str(), &info), 0);
    // Mode 0700 gives only the owner access to this entry in the shared TMPDIR.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PathsTest, EachDataFolderHasCacheAndSettingsOfItsOwn) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    const fs::path user = home.path() / "user";
    home.setVariable("HOME", user.string());
    home.setVariable("XDG_CACHE_HOME", std::nullopt);
    home.setVariable("XDG_CONFIG_HOME", std::nullopt);
    // There are four data folders: unset (the default), two others, and one that ends like the
    // default but lies under another home. Each must get its own cache and config.
    const std::optional<fs::path> dataFolders[] = {std::nullopt, home.path() / "other", home.path() / "third",
                                                   home.path() / "guest" / ".local/share"};
    std::set<fs::path> undoFolders, settingsFiles;
    for (const auto& data : dataFolders) {
        home.setVariable("XDG_DATA_HOME", data ? std::optional(data->string()) : std::nullopt);
        const fs::path cache = paths::cachesDirectory();
        // Two calls must give the same folder, so the subfolder chosen for one data folder is
        // stable.
        EXPECT_EQ(paths::cachesDirectory(), cache) << "the same folder each time";
        EXPECT_TRUE(fs::is_directory(cache)) << cache;
        undoFolders.insert(cache / "undo_cache");
        settingsFiles.insert(paths::configDirectory() / "defaults.json");
    }
    // Undo images and settings of the distinct data folders never meet.
    EXPECT_EQ(undoFolders.size(), std::size(dataFolders));
    EXPECT_EQ(settingsFiles.size(), std::size(dataFolders));
}

// Only the data folder decides whether the cache and config folders are its own: beside the default one
// they stay where they always were, wherever XDG_CACHE_HOME and XDG_CONFIG_HOME point, so nothing kept
// there (settings, the reopen key) is lost to a move.
TEST(PathsTest, TheDefaultDataFolderKeepsThePlainCacheAndConfigFolders) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    const fs::path user = home.path() / "user";
    const fs::path dotfiles = user / "dotfiles";
    struct Case {
        const char* label;
        std::optional<fs::path> data, config, cache;
        // Expected below the quorbel folders of the cache and config bases; "homes/<other>-<hash>" when the
        // data folder is not the default one.
        fs::path expectedConfigBase, expectedCacheBase;
        const char* ownSubfolderPrefix;
    };
    // The trailing slashes in the "spelled out" case check that user/.local/share/ still counts as
    // the default folder.
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, user / ".config", user / ".cache", nullptr},
        {"settings kept in dotfiles", std::nullopt, dotfiles / "config", std::nullopt, dotfiles / "config",
         user / ".cache", nullptr},
        {"cache elsewhere", std::nullopt, std::nullopt, home.path() / "fast/cache", user / ".config",
         home.path() / "fast/cache", nullptr},
        {"default data folder spelled out, both moved", user / ".local/share/", dotfiles / "config/",
         dotfiles / "cache", dotfiles / "config", dotfiles / "cache", nullptr},
        {"another home's cache and config", std::nullopt, home.path() / "shared/.config",
         home.path() / "shared/.cache", home.path() / "shared/.config", home.path() / "shared/.cache",
         nullptr},
        {"another data folder", home.path() / "other", std::nullopt, std::nullopt, user / ".config",
         user / ".cache", "other-"},
        {"another data folder, settings kept in dotfiles", home.path() / "other", dotfiles / "config",
         std::nullopt, dotfiles / "config", user / ".cache", "other-"},
    };
    home.setVariable("HOME", user.string());
    for (const auto& c : cases) {
        // Every case sets or unsets all three variables, so nothing carries over from the previous
        // case.
        home.setVariable("XDG_DATA_HOME", c.data ? std::optional(c.data->string()) : std::nullopt);
        home.setVariable("XDG_CONFIG_HOME", c.config ? std::optional(c.config->string()) : std::nullopt);
        home.setVariable("XDG_CACHE_HOME", c.cache ? std::optional(c.cache->string()) : std::nullopt);
        const fs::path config = paths::configDirectory();
        const fs::path cache = paths::cachesDirectory();
        // A null prefix means the plain base/quorbel folder is expected.
        if (!c.ownSubfolderPrefix) {
            EXPECT_EQ(config, c.expectedConfigBase / "quorbel") << c.label;
            EXPECT_EQ(cache, c.expectedCacheBase / "quorbel") << c.label;
            continue;
        }
        for (const auto& [folder, base] :
             {std::pair{config, c.expectedConfigBase}, {cache, c.expectedCacheBase}}) {
            EXPECT_EQ(folder.parent_path(), base / "quorbel" / "homes") << c.label;
            // rfind(prefix, 0) == 0 holds only when the name starts with the prefix, e.g. "other-"
            // followed by the hash.
            EXPECT_EQ(folder.filename().string().rfind(c.ownSubfolderPrefix, 0), 0u)
                << c.label << ": " << folder;
        }
    }
}

TEST(PathsTest, PicturesFolderComesFromUserDirsWhenTheVariableIsUnset) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("XDG_PICTURES_DIR", std::nullopt);
    home.setVariable("HOME", home.path().string());
    home.setVariable("XDG_CONFIG_HOME", (home.path() / "conf").string());
    fs::create_directories(home.path() / "conf");
    // The file is placed in the config folder named by XDG_CONFIG_HOME, and its $HOME refers to
    // the HOME variable.
    std::ofstream(home.path() / "conf" / "user-dirs.dirs")
        << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The comment line is skipped and $HOME becomes home.path().
    EXPECT_EQ(paths::picturesDirectory(), home.path() / "Bilder");
}

TEST(PathsTest, APlantedLinkInTheSharedTemporaryFolderIsNotFollowed) {
    TemporaryHome home;
    home.setVariable("QUORBEL_HOME", std::nullopt);
    home.setVariable("TMPDIR", home.path().string());
    fs::create_directory(home.path() / "elsewhere");
    // A link with the per-user folder's name, pointing elsewhere, stands where the temporary
    // folder would go.
    fs::create_directory_symlink(home.path() / "elsewhere",
                                 home.path() / ("quorbel-" + std::to_string(getuid())));
    fs::path temporary = paths::temporaryDirectory();
    // The returned path is a real folder directly in TMPDIR and does not lead to the link's
    // target.
    EXPECT_FALSE(fs::is_symlink(temporary));
    EXPECT_EQ(temporary.parent_path(), home.path());
    EXPECT_NE(fs::canonical(temporary), fs::canonical(home.path() / "elsewhere"));
}

TEST(PathsTest, VolumeCapacityIsKnownForExistingFoldersOnly) {
    TemporaryHome home;
    auto capacity = paths::volumeAvailableCapacity(paths::cachesDirectory());
    ASSERT_TRUE(capacity.has_value());
    EXPECT_GT(*capacity, 0);
    // A path that does not exist gives nullopt instead of a number.
    EXPECT_FALSE(paths::volumeAvailableCapacity(home.path() / "does" / "not" / "exist"));
}

} // namespace
