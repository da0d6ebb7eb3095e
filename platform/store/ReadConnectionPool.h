#pragma once

#include "platform/store/SQLite.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace quorbel::store {

// Read-only connections to one store file, for reads made on worker threads while the store's own
// connection and its context stay on the main thread. This is the one path by which a store is read off
// the main thread; managed objects and contexts are never touched by it.
//
// A lease hands one connection to one thread until the lease ends. At most `capacity` connections are
// open; a lease waits for a free one when all are out. Each connection opens read-only without SQLite's
// per-connection lock, prepares only statements that read (no write, no pragma: a checkpoint run through
// a read-only connection still empties the log) and never folds the log into the file on close, so the
// pool never changes the file or its log. Readers see what was committed (WAL mode lets them read beside the
// writer), never a transaction still open on the store's connection.
//
// The store makes its pool only once it has accepted the file, and destroys it before closing its own
// connection: the store's connection is then the last one, and its close folds the log in as before.
class ReadConnectionPool {
public:
    // One connection, lent to the thread that holds it; goes back to the pool with the lease.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        sqlite::Database& database() { return *database_; }

    private:
        friend class ReadConnectionPool;
        Lease(ReadConnectionPool& pool, sqlite::Database database);
        ReadConnectionPool* pool_;
        std::optional<sqlite::Database> database_;
    };

    ReadConnectionPool(std::filesystem::path path, std::size_t capacity);
    // Waits until every lease has ended, then closes every connection.
    ~ReadConnectionPool();
    ReadConnectionPool(const ReadConnectionPool&) = delete;
    ReadConnectionPool& operator=(const ReadConnectionPool&) = delete;

    // A free connection, opened when none is idle. None when a new connection cannot be opened (the caller
    // then reads through the store's own connection). Any thread.
    [[nodiscard]] std::optional<Lease> lease();

    // Connections open now, lent or idle.
    std::size_t openCount() const;

private:
    std::optional<sqlite::Database> openConnection() const;
    void giveBack(sqlite::Database database);

    const std::filesystem::path path_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<sqlite::Database> idle_;
    std::size_t open_ = 0;
    std::size_t lent_ = 0;
};

} // namespace quorbel::store
