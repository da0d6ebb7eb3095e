#include "Model/StoreFailure.h"

#include "platform/foundation/Localization.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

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
    const bool folderUnwritable =
        !failure.folder.empty() && ::access(failure.folder.c_str(), W_OK) != 0 && errno != ENOENT;
    if (code == SQLITE_FULL || (noRoomLeft && !failure.folder.empty()))
        failure.kind = Kind::diskFull;
    else if (code == SQLITE_IOERR || code == SQLITE_READONLY || error.code == StoreError::readOnly ||
             folderUnwritable)
        failure.kind = Kind::cannotWrite;
    return failure;
}

StoreFailure StoreFailure::describe(const StoreError& error) {
    const auto folder = describe(error, false).folder;
    return describe(error, !folder.empty() && diskIsFull(folder));
}

bool StoreFailure::diskIsFull(const std::filesystem::path& folder) {
    // The folder itself may be what could not be made: its nearest existing parent is on the same disk.
    auto existing = folder;
    std::error_code ignored;
    while (!existing.empty() && !std::filesystem::exists(existing, ignored) &&
           existing != existing.root_path())
        existing = existing.parent_path();
    struct statvfs disk {};
    if (existing.empty() || ::statvfs(existing.c_str(), &disk) != 0)
        return false;
    return disk.f_bavail == 0;
}

std::string StoreFailure::startSentence() const {
    switch (kind) {
    case Kind::diskFull:
        return "the disk is full: there is no room to store projects in " + folder.string();
    case Kind::cannotWrite:
        return "cannot write to " + folder.string() + ": " + detail;
    case Kind::other:
        break;
    }
    if (file.empty())
        return "the projects store cannot be opened: " + detail;
    return "the projects store " + file.string() + " cannot be opened: " + detail;
}

std::string StoreFailure::saveReason() const {
    switch (kind) {
    case Kind::diskFull:
        return "the disk is full";
    case Kind::cannotWrite:
        return folder.string() + " cannot be written (" + detail + ")";
    case Kind::other:
        break;
    }
    return detail;
}

std::string StoreFailure::plainCause() const {
    using quorbel::foundation::localized;
    if (kind == Kind::diskFull)
        return localized("the disk is full");
    switch (sqliteCode) {
    case SQLITE_IOERR:
        return localized("the disk could not be written to");
    case SQLITE_READONLY:
        return localized("the projects file is read-only");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return localized("another program is using the projects file");
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return localized("the projects file could not be opened");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return localized("the projects file is damaged");
    default:
        return localized("the projects file could not be written");
    }
}
