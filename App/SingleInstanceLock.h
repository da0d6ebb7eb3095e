#pragma once

#include <filesystem>
#include <memory>

// One running app per home folder: an advisory lock (flock) on a file in the application-support folder.
// It is held as long as the object lives, and the system lets it go when the process ends, however it
// ends, so a crash never leaves the app locked out. Two instances on one store would interleave their
// changes (two new layers sharing one stacking place).
class SingleInstanceLock {
public:
    // The lock on `file` (made if missing, never written); nullptr when another process holds it or the
    // file cannot be opened.
    static std::unique_ptr<SingleInstanceLock> make(const std::filesystem::path& file);
    // "quorbel.lock" in the application-support folder.
    static std::filesystem::path defaultPath();

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    explicit SingleInstanceLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};
