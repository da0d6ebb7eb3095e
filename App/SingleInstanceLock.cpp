#include "App/SingleInstanceLock.h"

#include "platform/foundation/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::make(const std::filesystem::path& file) {
    // Not inherited: helper processes (the web engine's) must not keep the lock past the app.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(descriptor));
}

std::filesystem::path SingleInstanceLock::defaultPath() {
    return quorbel::foundation::paths::applicationSupportDirectory() / "quorbel.lock";
}

SingleInstanceLock::~SingleInstanceLock() {
    ::close(descriptor_);
}
