/*
 * Puts a batch of planned asset files into the library folder all or nothing, and clears away
 * temporary copies that a cut-off run left behind. placeAssets picks a free base name for each
 * asset, copies every file to a hidden, locked temporary in the folder, and then renames each one
 * into place without replacing anything. A failure in either phase removes what was placed and
 * every temporary. removeUnfinishedCopies finds those temporaries by their name pattern and
 * deletes only the ones that no copy still holds locked and that are old enough.
 */
#include "platform/photos/LibraryPlacement.h"

#include "platform/foundation/UUID.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbel::photos {

namespace {

constexpr char kPartInfix[] = ".part-";
// Excludes the terminating null, so the length of ".part-" is 6.
constexpr std::size_t kPartInfixLength = sizeof kPartInfix - 1;
constexpr std::array<std::string_view, 3> kPlacedExtensions = {".mov", ".jpg", ".png"};

// Closes the descriptor once, when it goes out of scope; copying is deleted so two owners can
// never close the same descriptor.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

// Copies `from` into a new file `to` and syncs it. The new file, locked until the result goes: the
// start-up cleanup of other instances leaves it alone meanwhile. Null (errno set) on failure.
std::unique_ptr<FileDescriptor> copySynced(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return nullptr;
    // O_EXCL makes the open fail if the temporary name already exists, so an existing file is
    // never written over.
    auto out =
        std::make_unique<FileDescriptor>(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    // If the lock cannot be taken, the file is still left on disk; the caller's rollback removes
    // it by its temporary name.
    if (out->fd < 0 || ::flock(out->fd, LOCK_EX) != 0)
        return nullptr;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return nullptr;
        if (n == 0)
            break;
        // write may take only part of the buffer, so this loops until all n bytes of this read are
        // written.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out->fd, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return nullptr;
            done += w;
        }
    }
    // The returned object keeps both the descriptor and its flock, so the lock lasts as long as
    // the caller keeps the pointer.
    return ::fsync(out->fd) == 0 ? std::move(out) : nullptr;
}

// Renames without replacing an existing file.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only "flag not supported" falls back to link; any other error, such as an existing target,
    // is a real refusal.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd >= 0)
        ::fsync(fd.fd);
}

// A name counts as taken if it is on disk, or if an earlier asset of this batch reserved it.
// symlink_status also counts a dangling link as present.
bool nameTaken(const std::filesystem::path& folder, const std::string& base, const PlannedAsset& asset,
               const std::set<std::string>& reserved) {
    for (const auto& file : asset.files) {
        const std::string name = base + file.extension;
        std::error_code ec;
        if (reserved.contains(name) ||
            std::filesystem::exists(std::filesystem::symlink_status(folder / name, ec)))
            return true;
    }
    return false;
}

// Base names come from file names the app made, but keep them to one plain path component anyway.
std::string safeBaseName(std::string base) {
    for (char& c : base)
        if (c == '/' || c == '\0')
            c = '_';
    while (!base.empty() && base.front() == '.')
        base.erase(base.begin());
    return base.empty() ? "Asset" : base;
}

// Compares only the whole seconds of the modification time.
bool isOlderThan(const struct stat& info, std::chrono::seconds age) {
    const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
    return std::chrono::system_clock::now() - modified > age;
}

} // namespace

// Example: ".IMG.jpg.part-" followed by 36 UUID characters. infix is where ".part-" must start,
// which is 42 characters from the end, so shorter names are rejected.
bool isUnfinishedCopyName(const std::string& name) {
    const std::size_t uuidLength = 36;
    const std::size_t infix = name.size() > uuidLength + kPartInfixLength
                                  ? name.size() - uuidLength - kPartInfixLength
                                  : std::string::npos;
    if (infix == std::string::npos || name.front() != '.' ||
        name.compare(infix, kPartInfixLength, kPartInfix) != 0)
        return false;
    const std::string identifier = name.substr(infix + kPartInfixLength);
    const auto uuid = foundation::UUID::fromString(identifier);
    // Requires the identifier to be exactly the form uuidString produces; any other spelling of
    // the same UUID is rejected.
    if (!uuid || uuid->uuidString() != identifier)
        return false;
    // The final name between the leading dot and ".part-" must be longer than its extension, so
    // ".jpg" alone does not match.
    const std::string_view placed = std::string_view(name).substr(1, infix - 1);
    for (const std::string_view extension : kPlacedExtensions)
        if (placed.size() > extension.size() && placed.ends_with(extension))
            return true;
    return false;
}

void removeUnfinishedCopies(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!isUnfinishedCopyName(name))
            continue;
        // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps the open from waiting on a
        // special file.
        FileDescriptor file(::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat current {};
        // Still held by the copy that makes it, or changed too lately: a copy that runs.
        if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(file.fd, &opened) != 0 ||
            !S_ISREG(opened.st_mode) || !isOlderThan(opened, kUnfinishedCopyMinimumAge))
            continue;
        // Unlinks only if the name still leads to the inode that was opened and checked, not to a
        // file that replaced it in the meantime.
        if (::lstat(entry.path().c_str(), &current) == 0 && current.st_ino == opened.st_ino &&
            current.st_dev == opened.st_dev)
            ::unlink(entry.path().c_str());
    }
}

std::optional<PhotoLibraryError> placeAssets(const std::filesystem::path& folder,
                                             const std::vector<PlannedAsset>& assets,
                                             const std::function<bool(std::size_t)>& beforeRename) {
    auto failure = [](std::string text) {
        return PhotoLibraryError{PhotoLibraryError::Code::writeFailed, std::move(text)};
    };
    std::error_code ec;
    // Any error from creating the folder is ignored; is_directory alone decides whether the folder
    // is usable.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return failure("The photo library folder cannot be created.");

    struct Placement {
        std::filesystem::path source, temporary, final;
    };
    std::vector<Placement> placements;
    std::set<std::string> reserved;
    // All files of an asset move to a new name together. For example, if "IMG.mov" exists, both
    // "IMG.jpg" and "IMG.mov" become "IMG 2.jpg" and "IMG 2.mov".
    for (const PlannedAsset& asset : assets) {
        const std::string base = safeBaseName(asset.baseName);
        std::string chosen = base;
        for (int n = 2; nameTaken(folder, chosen, asset, reserved); ++n)
            chosen = base + " " + std::to_string(n);
        for (const auto& file : asset.files) {
            const std::string name = chosen + file.extension;
            reserved.insert(name);
            // Gives the temporary name that isUnfinishedCopyName recognises, so a copy cut off
            // here can be cleaned up later.
            const std::string temporary = "." + name + kPartInfix + foundation::UUID().uuidString();
            placements.push_back({file.source, folder / temporary, folder / name});
        }
    }

    std::vector<std::filesystem::path> placed;
    // Removes the final files placed so far and every temporary name. Removing a temporary that
    // was never made or was already renamed simply fails, and that error is ignored.
    auto rollback = [&] {
        for (const auto& path : placed)
            std::filesystem::remove(path, ec);
        for (const auto& p : placements)
            std::filesystem::remove(p.temporary, ec);
        syncFolder(folder);
    };
    // These pointers keep each temporary locked until placeAssets returns, through the renames or
    // the rollback.
    std::vector<std::unique_ptr<FileDescriptor>> copies;
    for (const Placement& p : placements) {
        copies.push_back(copySynced(p.source, p.temporary));
        if (!copies.back()) {
            // errno is read before rollback, because the removals in rollback may change it.
            const std::string reason = std::strerror(errno);
            rollback();
            return failure("The file " + p.source.filename().string() + " could not be copied: " + reason);
        }
    }
    // Every copy is finished before any rename, so a failed copy never leaves a placed file. The
    // index i matches the index that beforeRename receives.
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const bool allowed = !beforeRename || beforeRename(i);
        if (!allowed || !renameNoReplace(placements[i].temporary, placements[i].final)) {
            const std::string reason = allowed ? std::strerror(errno) : "the file system refused the rename";
            rollback();
            return failure("The asset could not be added to the library: " + reason);
        }
        placed.push_back(placements[i].final);
    }
    // Syncs the folder so that the renames themselves reach the disk.
    syncFolder(folder);
    return std::nullopt;
}

} // namespace quorbel::photos
