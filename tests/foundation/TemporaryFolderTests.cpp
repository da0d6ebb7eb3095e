// The lock by which this process announces that it uses the app's temporary folder: held on one folder
// at a time, and let go of entirely when it moves on, so that the folder it left can be cleaned.
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFolder.h"
#include "tests/foundation/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using quorbel::foundation::TemporaryFolder;
using quorbel::foundation::testing::TemporaryHome;
namespace paths = quorbel::foundation::paths;

struct FileID {
    dev_t device = 0;
    ino_t inode = 0;
};

FileID idOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {info.st_dev, info.st_ino};
}

// How many of this process's descriptors are open on that file (its path may be gone).
int descriptorsOn(FileID file) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0 && info.st_dev == file.device &&
            info.st_ino == file.inode) {
            ++count;
        }
    }
    return count;
}

// Whether another user of the folder (an open of its own) could take the lock this way now.
bool otherCanLock(const fs::path& folder, int operation) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(descriptor, 0) << folder;
    const bool locked = ::flock(descriptor, operation | LOCK_NB) == 0;
    ::close(descriptor);
    return locked;
}

TEST(TemporaryFolderTest, MovingOnLetsGoOfTheFolderItLeftSoItCanBeCleaned) {
    enum class Move { anotherDataHome, folderReplaced, letGo };
    struct Case {
        const char* name;
        Move move;
    };
    const Case cases[] = {{"to another data home's folder", Move::anotherDataHome},
                          {"to a folder made anew where the held one was removed", Move::folderReplaced},
                          {"nowhere: the folder is let go", Move::letGo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome first;
        const fs::path left = paths::temporaryDirectory();
        ASSERT_FALSE(otherCanLock(left, LOCK_EX)) << "this process announces itself in its folder";
        const FileID leftID = idOf(left);

        std::optional<TemporaryHome> second;
        std::optional<fs::path> now;
        switch (c.move) {
        case Move::anotherDataHome:
            second.emplace();
            now = paths::temporaryDirectory();
            break;
        case Move::folderReplaced:
            fs::remove_all(left);
            now = paths::temporaryDirectory();
            ASSERT_EQ(*now, left);
            break;
        case Move::letGo:
            TemporaryFolder::letGo();
            break;
        }

        EXPECT_EQ(descriptorsOn(leftID), 0) << "a descriptor of the folder left behind is still open";
        if (now) {
            EXPECT_TRUE(otherCanLock(*now, LOCK_SH)) << "other instances may use it too";
            EXPECT_FALSE(otherCanLock(*now, LOCK_EX)) << "the folder moved to is not announced";
        }
        if (fs::exists(left) && !now) {
            EXPECT_TRUE(otherCanLock(left, LOCK_EX));
        }
        if (c.move == Move::anotherDataHome) {
            // Another instance's start cleans the folder this one left.
            bool cleaned = false;
            EXPECT_TRUE(otherCanLock(left, LOCK_EX)) << "the folder left behind is still announced";
            EXPECT_TRUE(TemporaryFolder::runAlone(left, [&] { cleaned = true; }));
            EXPECT_TRUE(cleaned);
        }
        TemporaryFolder::letGo();
    }
}

} // namespace
