#include "App/LeftoverFiles.h"

#include "Editor/Export/VideoGenerator.h"
#include "platform/net/DownloadFileName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

// The instance lock of a folder, opened once per folder for the life of the process (reopened when the
// file was replaced). -1 when it cannot be opened.
int instanceLock(const std::filesystem::path& folder) {
    static std::map<std::filesystem::path, int> descriptors;
    const auto file = folder / kInstanceLockName;
    auto& descriptor = descriptors.try_emplace(folder, -1).first->second;
    struct stat opened {};
    struct stat current {};
    if (descriptor >= 0 && ::fstat(descriptor, &opened) == 0 && ::stat(file.c_str(), &current) == 0 &&
        opened.st_ino == current.st_ino && opened.st_dev == current.st_dev)
        return descriptor;
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return descriptor;
}

} // namespace

bool isLeftoverFileName(const std::string& name) {
    return VideoGenerator::isRunFileName(name) || quorbel::net::isDownloadFileName(name);
}

void removeLeftoverFiles(const std::filesystem::path& temporaryFolder) {
    const int lock = instanceLock(temporaryFolder);
    if (lock < 0)
        return;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        (void)::flock(lock, LOCK_SH); // another instance runs: keep its files, and announce this one
        return;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && isLeftoverFileName(entry.path().filename().string()))
            std::filesystem::remove(entry.path(), ignored);
    }
    (void)::flock(lock, LOCK_SH);
}
