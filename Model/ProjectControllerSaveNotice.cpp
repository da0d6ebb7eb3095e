#include "Model/ProjectControllerSaveNotice.h"

#include "platform/foundation/Localization.h"

#include <charconv>
#include <optional>

using quorbel::foundation::localized;
using quorbel::store::StoreError;

namespace {

std::optional<std::string> userInfoValue(const StoreError& error, const std::string& key) {
    for (const auto& [name, value] : error.userInfo) {
        if (name == key) {
            // Strings are kept quoted, as the platform prints them.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                return value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::nullopt;
}

// The cause behind SQLite's result code (extended codes carry the primary one in their low byte).
std::optional<std::string> plainCause(const StoreError& error) {
    const auto code = userInfoValue(error, "NSSQLiteErrorDomain");
    int value = 0;
    if (!code || std::from_chars(code->data(), code->data() + code->size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    switch (value & 0xff) {
    case 13: // SQLITE_FULL
        return localized("the disk is full");
    case 10: // SQLITE_IOERR
        return localized("the disk could not be written to");
    case 8: // SQLITE_READONLY
        return localized("the projects file is read-only");
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return localized("another program is using the projects file");
    case 3:  // SQLITE_PERM
    case 14: // SQLITE_CANTOPEN
        return localized("the projects file could not be opened");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return localized("the projects file is damaged");
    default:
        return std::nullopt;
    }
}

} // namespace

std::string saveFailureNotice(const StoreError& error) {
    const std::string cause = plainCause(error).value_or(localized("the projects file could not be written"));
    const std::string detail = userInfoValue(error, "reason").value_or(error.localizedDescription);
    return localized("Your changes are not saved yet: ") + cause + " (" + detail + "). " +
           localized("Saving is tried again each time you pause.");
}
