#include "platform/foundation/TemporaryFolder.h"

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbel::foundation {

namespace fs = std::filesystem;

namespace {

// The one folder this process announces itself in, and the descriptor that holds its lock.
struct HeldLock {
    std::recursive_mutex mutex; // `clean` may ask for the folder again
    fs::path folder;
    int descriptor = -1;
};

HeldLock& heldLock() {
    static HeldLock held;
    return held;
}

bool sameFile(int descriptor, const fs::path& path) {
    struct stat opened {};
    struct stat current {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &current) == 0 &&
           opened.st_ino == current.st_ino && opened.st_dev == current.st_dev;
}

// Closes the descriptor, and with it the lock. Called with the mutex held.
void release(HeldLock& held) {
    if (held.descriptor >= 0)
        ::close(held.descriptor);
    held.descriptor = -1;
    held.folder.clear();
}

// The descriptor of `folder` holding a shared lock; -1 when the folder cannot be opened. Called with the
// mutex held.
int sharedLockOn(HeldLock& held, const fs::path& folder) {
    if (held.descriptor >= 0 && held.folder == folder && sameFile(held.descriptor, folder))
        return held.descriptor;
    release(held);
    held.folder = folder;
    held.descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    // Waits while another process cleans: its files are gone once it lets go.
    if (held.descriptor >= 0 && ::flock(held.descriptor, LOCK_SH) != 0) {
        ::close(held.descriptor);
        held.descriptor = -1;
    }
    return held.descriptor;
}

} // namespace

fs::path TemporaryFolder::make(const fs::path& folder, mode_t mode) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), mode) == 0)
        markAsOwn(folder);
    return folder;
}

void TemporaryFolder::markAsOwn(const fs::path& folder) {
    const int mark =
        ::open((folder / kMarkName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mark >= 0)
        ::close(mark);
}

bool TemporaryFolder::isOwn(const fs::path& folder) {
    struct stat info {};
    struct stat mark {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           ::lstat((folder / kMarkName).c_str(), &mark) == 0 && S_ISREG(mark.st_mode) &&
           mark.st_uid == ::getuid();
}

void TemporaryFolder::holdShared(const fs::path& folder) {
    auto& held = heldLock();
    std::lock_guard lock(held.mutex);
    (void)sharedLockOn(held, folder);
}

void TemporaryFolder::letGo() {
    auto& held = heldLock();
    std::lock_guard lock(held.mutex);
    release(held);
}

bool TemporaryFolder::runAlone(const fs::path& folder, const std::function<void()>& clean) {
    if (!isOwn(folder))
        return false;
    auto& held = heldLock();
    std::lock_guard lock(held.mutex);
    const int descriptor = sharedLockOn(held, folder);
    if (descriptor < 0)
        return false;
    const bool alone = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (alone)
        clean();
    // A refused conversion gives up the shared lock too: take it again either way.
    (void)::flock(descriptor, LOCK_SH);
    return alone;
}

} // namespace quorbel::foundation
