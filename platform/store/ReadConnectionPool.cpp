/*
 * Lends read-only connections to one file under a mutex and a condition variable. Three counters
 * work together: `idle_` holds returned connections, `open_` counts connections that are open or
 * being opened, and `lent_` counts outstanding leases. A lease returns its connection through
 * giveBack(), and the destructor waits for `lent_` to reach zero.
 */
#include "platform/store/ReadConnectionPool.h"

#include <algorithm>
#include <utility>

namespace quorbel::store {

ReadConnectionPool::Lease::Lease(ReadConnectionPool& pool, sqlite::Database database)
    : pool_(&pool), database_(std::move(database)) {}

// The optional that was moved from stays engaged, so it is reset: the old lease then holds no
// connection and gives nothing back.
ReadConnectionPool::Lease::Lease(Lease&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), database_(std::move(other.database_)) {
    other.database_.reset();
}

ReadConnectionPool::Lease::~Lease() {
    if (pool_ && database_) {
        pool_->giveBack(std::move(*database_));
    }
}

ReadConnectionPool::ReadConnectionPool(std::filesystem::path path, std::size_t capacity)
    : path_(std::move(path)), capacity_(std::max<std::size_t>(1, capacity)) {}

ReadConnectionPool::~ReadConnectionPool() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return lent_ == 0; });
    idle_.clear();
    open_ = 0;
}

std::optional<ReadConnectionPool::Lease> ReadConnectionPool::lease() {
    std::unique_lock lock(mutex_);
    // Example with capacity 2 and both connections lent: a third caller waits here until
    // giveBack() returns one to `idle_`.
    changed_.wait(lock, [this] { return !idle_.empty() || open_ < capacity_; });
    ++lent_;
    if (!idle_.empty()) {
        auto database = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(database));
    }
    // The slot is reserved before unlocking, so threads opening connections at the same time
    // cannot exceed the capacity.
    ++open_;
    lock.unlock();
    auto database = openConnection(); // outside the lock: threads open their connections side by side
    if (!database) {
        lock.lock();
        --open_;
        --lent_;
        // The reserved slot is freed again, so a waiting thread can try to open its own
        // connection.
        changed_.notify_all();
        return std::nullopt;
    }
    return Lease(*this, std::move(*database));
}

std::size_t ReadConnectionPool::openCount() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::optional<sqlite::Database> ReadConnectionPool::openConnection() const {
    auto database = sqlite::Database::open(path_.string(), sqlite::Database::Mode::ReadOnly, nullptr,
                                           sqlite::Database::Threading::oneThreadAtATime);
    if (!database) {
        return std::nullopt;
    }
    database->setCheckpointOnClose(false);
    if (!database->exec("PRAGMA query_only=ON").ok()) {
        return std::nullopt;
    }
    database->allowOnlyReads();
    return database;
}

void ReadConnectionPool::giveBack(sqlite::Database database) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(database));
    --lent_;
    changed_.notify_all();
}

} // namespace quorbel::store
