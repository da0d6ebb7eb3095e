// When a failed write is put down to a full disk: the space the disk has free to the app's user, looked up
// through an answer the test sets.
#include <gtest/gtest.h>

#include "Model/StoreFailure.h"
#include "ModelTestSupport.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// The disk's answer every lookup gets while this lives, and the folder last asked about.
class DiskAnswer {
public:
    DiskAnswer() {
        StoreFailure::diskSpaceForTesting = [this](const std::filesystem::path& folder) {
            asked = folder;
            return answer;
        };
    }
    ~DiskAnswer() { StoreFailure::diskSpaceForTesting = nullptr; }
    DiskAnswer(const DiskAnswer&) = delete;
    DiskAnswer& operator=(const DiskAnswer&) = delete;

    // Blocks free to every user and to root only, counted in fragments of `fragment` bytes; `block` is the
    // disk's preferred transfer size, not the unit of the counts.
    void set(unsigned long available, unsigned long free, unsigned long fragment, unsigned long block) {
        struct statvfs disk {};
        disk.f_bavail = available;
        disk.f_bfree = free;
        disk.f_frsize = fragment;
        disk.f_bsize = block;
        answer = disk;
    }

    std::optional<struct statvfs> answer;
    std::filesystem::path asked;
};

TEST(StoreFailure, ADiskIsFullWhenLessThanASaveNeedsIsFreeToTheUser) {
    modeltest::TempHome home;
    DiskAnswer disk;
    const struct {
        const char* name;
        unsigned long available, free, fragment, block;
        bool full;
    } cases[] = {
        {"nothing free", 0, 0, 4096, 4096, true},
        {"a few KB free, less than a page or two of the store", 3, 3, 4096, 4096, true},
        {"4 MB free in 4 KiB fragments of 512-byte blocks", 1000, 1200, 4096, 512, false},
        {"free blocks only root may use", 0, 1u << 20, 4096, 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk.set(c.available, c.free, c.fragment, c.block);
        EXPECT_EQ(StoreFailure::diskIsFull(home.path()), c.full);
    }
    disk.answer.reset();
    EXPECT_FALSE(StoreFailure::diskIsFull(home.path())) << "a disk that does not answer is not called full";

    // A support folder not made yet: the disk asked about is the one of its nearest existing parent.
    disk.set(3, 3, 4096, 4096);
    EXPECT_TRUE(StoreFailure::diskIsFull(home.path() / "support" / "more"));
    EXPECT_EQ(disk.asked, home.path());
}

TEST(StoreFailure, AFailedWriteOnADiskWithoutRoomIsPutDownToTheFullDisk) {
    modeltest::TempHome home;
    DiskAnswer disk;
    const auto file = home.path() / "Projects.sqlite";
    const quorbel::store::StoreError ioError{quorbel::store::StoreError::saveFailed,
                                             "The operation couldn't be completed.",
                                             {{"NSSQLiteErrorDomain", "778"},
                                              {"reason", "\"disk I/O error\""},
                                              {"NSFilePath", "\"" + file.string() + "\""}}};
    disk.set(3, 3, 4096, 4096);
    EXPECT_EQ(StoreFailure::describe(ioError).saveReason(), "the disk is full (disk I/O error)");
    disk.set(1u << 20, 1u << 20, 4096, 4096);
    EXPECT_EQ(StoreFailure::describe(ioError).saveReason(),
              "the projects file " + file.string() + " could not be read or written (disk I/O error)");
}

TEST(StoreFailure, ALockedOrDamagedStoreOnADiskWithoutRoomIsNamedForWhatItIs) {
    // Only a write that failed can be put down to the disk's room: a lock or a damaged file is named as
    // such, also when the disk has just under the megabyte a save needs.
    modeltest::TempHome home;
    DiskAnswer disk;
    disk.set(255, 255, 4096, 4096);
    ASSERT_TRUE(StoreFailure::diskIsFull(home.path()));
    const auto file = home.path() / "Projects.sqlite";
    const std::string projectsFile = "the projects file " + file.string();
    const struct {
        int sqliteCode;
        const char* reason;
        std::string culprit;
    } cases[] = {
        {5, "database is locked", "another program is using " + projectsFile},
        {6, "database table is locked", "another program is using " + projectsFile},
        {11, "database disk image is malformed", projectsFile + " is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const quorbel::store::StoreError error{quorbel::store::StoreError::saveFailed,
                                               "The operation couldn't be completed.",
                                               {{"NSSQLiteErrorDomain", std::to_string(c.sqliteCode)},
                                                {"reason", std::string("\"") + c.reason + "\""},
                                                {"NSFilePath", "\"" + file.string() + "\""}}};
        EXPECT_EQ(StoreFailure::describe(error).culprit(), c.culprit);
        EXPECT_EQ(StoreFailure::describe(error, true).culprit(), c.culprit)
            << "told the disk has no room left";
    }
}

} // namespace
