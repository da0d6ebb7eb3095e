#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

// One running app per home folder: an advisory lock (flock) on a file in the application-support folder.
// It is held as long as the object lives, and the system lets it go when the process ends, however it
// ends, so a crash never leaves the app locked out. Two instances on one store would interleave their
// changes (two new layers sharing one stacking place). The lock is not inherited by child processes.
class SingleInstanceLock {
public:
    // Why the lock could not be taken.
    struct Refusal {
        enum class Reason {
            alreadyRunning, // another process holds the lock
            cannotWrite,    // the folder or the lock file cannot be made or locked; `detail` says why
        };
        Reason reason;
        // The lock's folder; when that could not be made, the deepest of its parents that exists, in which
        // it could not be made.
        std::filesystem::path folder;
        std::string detail;
    };
    using Result = std::variant<std::unique_ptr<SingleInstanceLock>, Refusal>;

    // The lock on `file` (made with its folder if missing, never written).
    [[nodiscard]] static Result make(const std::filesystem::path& file);
    // "quorbel.lock" in the application-support folder.
    static std::filesystem::path defaultPath();

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    explicit SingleInstanceLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};
