#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorbel::store {

// A failed store operation, shaped like the platform error the app logs: a domain, a code, a readable
// description and a user-info dictionary of extra facts (kept in insertion order for stable logs).
struct StoreError {
    static constexpr const char* domain = "QuorbelStoreErrorDomain";

    enum Code {
        cannotOpen = 256,   // the database file cannot be opened or created
        notADatabase = 259, // the file is not a database or is corrupt
        readOnly = 260,     // the file cannot be written
        incompatibleVersion = 134100,
        validation = 1570,   // a required value is missing
        saveFailed = 134030, // SQLite refused the transaction
        fetchFailed = 134060,
    };

    int code = 0;
    std::string localizedDescription;
    std::vector<std::pair<std::string, std::string>> userInfo;

    // "Error Domain=<domain> Code=<code> "<description>"" as the platform prints an error.
    std::string description() const;
    // "["key": value, ...]" as the platform prints a dictionary.
    std::string userInfoDescription() const;
};

} // namespace quorbel::store
