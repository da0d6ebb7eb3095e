#pragma once

#include <filesystem>
#include <string>

#include "platform/store/StoreError.h"

// Why the projects store could not be opened or written, in words a person can act on: a full disk and a
// folder that cannot be written are named as such instead of blaming the store.
struct StoreFailure {
    enum class Kind { diskFull, cannotWrite, other };

    Kind kind = Kind::other;
    // The store's file and the folder holding it; empty when the error does not name them.
    std::filesystem::path file;
    std::filesystem::path folder;
    // SQLite's own words when it gave some, else the error's description.
    std::string detail;
    // SQLite's primary result code (the low byte of an extended one); -1 when the error is not SQLite's.
    int sqliteCode = -1;

    // `noRoomLeft`: whether the disk holding the store has no space left (see diskIsFull), since SQLite
    // often reports a write on a full disk as a plain I/O error.
    static StoreFailure describe(const quorbel::store::StoreError& error, bool noRoomLeft);
    // The error as `describe` sees it on this machine, the disk's free space looked up.
    static StoreFailure describe(const quorbel::store::StoreError& error);
    static bool diskIsFull(const std::filesystem::path& folder);

    // What failed, for a start that cannot go on: "the disk is full: ...", "cannot write to <folder>: ...",
    // "the projects store <file> cannot be opened: ...".
    std::string startSentence() const;
    // Why a save did not store the changes: "the disk is full", "<folder> cannot be written (...)", or the
    // detail.
    std::string saveReason() const;
    // The cause of a failed save in plain words: a full disk, a failed write, a read-only, busy, unopenable
    // or damaged file; "the projects file could not be written" for anything else.
    std::string plainCause() const;
};
