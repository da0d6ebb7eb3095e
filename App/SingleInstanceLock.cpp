#include "App/SingleInstanceLock.h"

#include "platform/foundation/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The folder that refused what could not be made below it: the deepest of `folder` and its parents that
// exists (`folder` itself when something that is no folder is in its place).
std::filesystem::path refusedFolder(const std::filesystem::path& folder) {
    auto existing = folder;
    std::error_code error;
    while (!std::filesystem::exists(std::filesystem::symlink_status(existing, error)) &&
           existing.has_relative_path())
        existing = existing.parent_path();
    return existing;
}

} // namespace

SingleInstanceLock::Result SingleInstanceLock::make(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    auto cannotWrite = [&](std::string detail) {
        return Refusal{Refusal::Reason::cannotWrite, folder, std::move(detail)};
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Refusal{Refusal::Reason::cannotWrite, refusedFolder(folder), error.message()};
    // Not inherited: helper processes (the web engine's, a browser opened on a link) must not keep the
    // lock past the app.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return cannotWrite(std::strerror(errno));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(descriptor);
        if (reason == EWOULDBLOCK)
            return Refusal{Refusal::Reason::alreadyRunning, folder, {}};
        return cannotWrite(std::string("cannot lock ") + file.filename().string() + ": " +
                           std::strerror(reason));
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(descriptor));
}

std::filesystem::path SingleInstanceLock::defaultPath() {
    return quorbel::foundation::paths::applicationSupportDirectory() / "quorbel.lock";
}

SingleInstanceLock::~SingleInstanceLock() {
    ::close(descriptor_);
}
