/*
 * Replaces a file whole: the contents go to a hidden temporary file in the target's folder, are
 * written in full and fsynced, then renamed over the target, and the folder is fsynced. writeAll
 * and syncFolder serve only writeFileAtomically.
 */
#include "platform/foundation/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbel::foundation {

namespace {

bool writeAll(int descriptor, std::string_view contents) {
    const char* data = contents.data();
    std::size_t left = contents.size();
    // Loops because write may store fewer bytes than asked; EINTR retries, and any other error
    // fails.
    while (left > 0) {
        ssize_t written = ::write(descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    // Failing to open or fsync the folder is ignored, since the rename has already replaced the
    // file.
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent, so the current folder is used.
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return false;
    }
    // The temporary file sits in the same folder so the rename stays within one file system;
    // mkstemp rewrites the XXXXXX in place, so the buffer must be writable.
    std::string temporary = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        return false;
    }
    bool written = writeAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // Close runs even after a failed write, and a failing close also counts as failure.
    written = (::close(descriptor) == 0) && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace quorbel::foundation
