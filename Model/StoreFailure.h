#pragma once

#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/store/StoreError.h"

// Why the projects store could not be opened or written, in words a person can act on: a full disk, a
// folder that cannot be written or what is wrong with the projects file itself. The start's message, the
// last line of a run ended by a signal and the editor's save notice all name the same culprit.
struct StoreFailure {
    enum class Kind {
        diskFull,
        folderNotWritable,
        fileReadOnly,
        ioError,
        fileInUse,
        fileDamaged,
        cannotOpen,
        notWritten, // anything else a save reports
    };

    Kind kind = Kind::cannotOpen;
    // The store's file and the folder holding it; empty when the error does not name them.
    std::filesystem::path file;
    std::filesystem::path folder;
    // SQLite's own words when it gave some, else the error's description.
    std::string detail;
    // SQLite's primary result code (the low byte of an extended one); -1 when the error is not SQLite's.
    int sqliteCode = -1;

    // Below this much space free to the user, a disk is counted as full once a write on it has failed. A
    // save writes whole 4 KiB pages of the store plus its journal, and a project's pictures make any save
    // far larger than 1 MiB, while a disk with a megabyte left is well past where a save could fit: a
    // failed write there is the lack of room, not a fault of the disk.
    static constexpr std::uint64_t kFreeSpaceASaveNeeds = 1024 * 1024;

    // `noRoomLeft`: whether the disk holding the store has less room than a save needs (see diskIsFull),
    // since SQLite often reports a write on a full disk as a plain I/O error or a file it cannot open. The
    // folder is blamed only when it exists and this process may not write in it.
    static StoreFailure describe(const quorbel::store::StoreError& error, bool noRoomLeft);
    // The error as `describe` sees it on this machine, the disk's free space looked up.
    static StoreFailure describe(const quorbel::store::StoreError& error);
    // Whether the disk holding `folder` has less than kFreeSpaceASaveNeeds free to this user.
    static bool diskIsFull(const std::filesystem::path& folder);
    // Answers diskIsFull's question about the disk instead of statvfs when set; nullopt as a failed call.
    static inline std::function<std::optional<struct statvfs>(const std::filesystem::path&)>
        diskSpaceForTesting;

    // What failed, the one phrase every message about the failure includes: "the disk is full",
    // "cannot write to <folder>", "the projects file <file> is read-only", ...
    std::string culprit() const;
    // What failed, for a start that cannot go on: "the disk is full: there is no room to store projects in
    // <folder>", else "<culprit>: <detail>".
    std::string startSentence() const;
    // Why a save did not store the changes: "<culprit> (<detail>)".
    std::string saveReason() const;
};
