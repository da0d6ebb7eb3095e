#include "Model/StoreFailure.h"

#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <string_view>
#include <system_error>

namespace {

using quorbel::store::StoreError;

// A user-info value as the error prints it, the quotes of a string taken off; empty when absent.
std::string userInfoValue(const StoreError& error, std::string_view key) {
    for (const auto& [name, value] : error.userInfo) {
        if (name != key)
            continue;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            return value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// SQLite's answers when the store's file or its journal could not be made or written, behind which may be
// a disk without room or a folder that may not be written.
bool isFailedWrite(int sqliteCode) {
    return sqliteCode == SQLITE_IOERR || sqliteCode == SQLITE_CANTOPEN;
}

// A folder that does not exist yet is not to blame: it is the store's or the disk's failure to make it.
bool folderCannotBeWritten(const std::filesystem::path& folder) {
    std::error_code ignored;
    return !folder.empty() && std::filesystem::is_directory(folder, ignored) &&
           ::access(folder.c_str(), W_OK) != 0;
}

} // namespace

StoreFailure StoreFailure::describe(const StoreError& error, bool noRoomLeft) {
    StoreFailure failure;
    failure.file = userInfoValue(error, "NSFilePath");
    failure.folder = failure.file.parent_path();
    failure.detail = userInfoValue(error, "reason");
    if (failure.detail.empty())
        failure.detail = error.localizedDescription;
    int code = -1;
    if (const auto text = userInfoValue(error, "NSSQLiteErrorDomain");
        std::from_chars(text.data(), text.data() + text.size(), code).ec == std::errc())
        code &= 0xff;
    else
        code = -1;
    failure.sqliteCode = code;

    const bool readOnly = code == SQLITE_READONLY || error.code == StoreError::readOnly;
    if (code == SQLITE_FULL || (isFailedWrite(code) && noRoomLeft && !failure.folder.empty()))
        failure.kind = Kind::diskFull;
    else if ((readOnly || isFailedWrite(code) || code == SQLITE_PERM) &&
             folderCannotBeWritten(failure.folder))
        failure.kind = Kind::folderNotWritable;
    else if (readOnly)
        failure.kind = Kind::fileReadOnly;
    else if (code == SQLITE_IOERR)
        failure.kind = Kind::ioError;
    else if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        failure.kind = Kind::fileInUse;
    else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        failure.kind = Kind::fileDamaged;
    else if (code == SQLITE_CANTOPEN || code == SQLITE_PERM)
        failure.kind = Kind::cannotOpen;
    else if (error.code == StoreError::saveFailed || error.code == StoreError::validation)
        failure.kind = Kind::notWritten;
    else
        failure.kind = Kind::cannotOpen;
    return failure;
}

StoreFailure StoreFailure::describe(const StoreError& error) {
    const auto failure = describe(error, false);
    if (!isFailedWrite(failure.sqliteCode) || failure.folder.empty() || !diskIsFull(failure.folder))
        return failure;
    return describe(error, true);
}

bool StoreFailure::diskIsFull(const std::filesystem::path& folder) {
    // The folder itself may be what could not be made: its nearest existing parent is on the same disk.
    auto existing = folder;
    std::error_code ignored;
    while (!existing.empty() && !std::filesystem::exists(existing, ignored) &&
           existing != existing.root_path())
        existing = existing.parent_path();
    if (existing.empty())
        return false;
    std::optional<struct statvfs> disk;
    if (diskSpaceForTesting) {
        disk = diskSpaceForTesting(existing);
    } else if (struct statvfs answer{}; ::statvfs(existing.c_str(), &answer) == 0) {
        disk = answer;
    }
    // The blocks free to this user: the ones reserved for root are no room for the app's store.
    return disk && static_cast<std::uint64_t>(disk->f_bavail) * disk->f_frsize < kFreeSpaceASaveNeeds;
}

std::string StoreFailure::culprit() const {
    const std::string projectsFile =
        file.empty() ? "the projects file" : "the projects file " + file.string();
    switch (kind) {
    case Kind::diskFull:
        return "the disk is full";
    case Kind::folderNotWritable:
        return "cannot write to " + folder.string();
    case Kind::fileReadOnly:
        return projectsFile + " is read-only";
    case Kind::ioError:
        return projectsFile + " could not be read or written";
    case Kind::fileInUse:
        return "another program is using " + projectsFile;
    case Kind::fileDamaged:
        return projectsFile + " is damaged";
    case Kind::notWritten:
        return projectsFile + " could not be written";
    case Kind::cannotOpen:
        break;
    }
    return file.empty() ? "the projects store cannot be opened"
                        : "the projects store " + file.string() + " cannot be opened";
}

std::string StoreFailure::startSentence() const {
    if (kind == Kind::diskFull && !folder.empty())
        return culprit() + ": there is no room to store projects in " + folder.string();
    return culprit() + ": " + detail;
}

std::string StoreFailure::saveReason() const {
    return culprit() + " (" + detail + ")";
}
