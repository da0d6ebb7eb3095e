#include "App/SingleInstanceLock.h"

#include "platform/foundation/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::Result SingleInstanceLock::make(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    auto cannotWrite = [&](std::string detail) {
        return Refusal{Refusal::Reason::cannotWrite, folder, std::move(detail)};
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return cannotWrite(error.message());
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
