#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/ReadConnectionPool.h"
#include "platform/store/SQLite.h"
#include "platform/store/StoreError.h"
#include "platform/store/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quorbel::store {

// The rows of one entity as the context reads them: scalar attributes loaded, deferred ones (blobs) not,
// and the row ids of to-one relationships (0 for none).
struct RowData {
    std::int64_t rowID = 0;
    std::vector<Value> attributes;         // by attribute index; none for deferred attributes
    std::vector<std::int64_t> foreignKeys; // by relationship index; 0 for to-many and for none
};

// One change to write inside a save transaction. `columns` holds attribute and to-one values already
// turned into SQL values (deferred values encoded).
struct RowWrite {
    enum class Kind { insert, update, remove } kind = Kind::update;
    const EntityDescription* entity = nullptr;
    std::int64_t rowID = 0;
    std::vector<std::pair<std::string, Value>> columns;
};

// The SQLite file behind a container: schema, reads, and transactional writes. Every value is a bound
// parameter; identifiers come only from the model and are quoted.
class SQLiteStore {
public:
    static constexpr const char* versionTableName = "schema_version";
    // A database that lives in memory only, for the life of the container.
    static constexpr const char* inMemoryPath = ":memory:";

    // Opens (creating when missing) the database at `path` for `model`: WAL journal, foreign keys on,
    // full sync, an integrity check, and the schema created or brought up to the model's version (a copy of
    // an older file is kept until its upgrade has committed). A file that is not a database, is damaged, is
    // read-only or comes from a newer model is left untouched, byte for byte, its write-ahead log included.
    //
    // Three cases are left to SQLite on purpose: a hot "-journal" beside the file is rolled back into it
    // (a stray one from another database cannot be told from this file's own after a crash, and skipping
    // a real one would corrupt the file); a 0-byte file opens as a new, empty store (its data is gone
    // already, and refusing it would keep the app from starting); a deleted or damaged "-wal" loses
    // nothing saved, because every commit is folded into the file at once (see commit()).
    static std::unique_ptr<SQLiteStore> open(const std::filesystem::path& path,
                                             std::shared_ptr<const ManagedObjectModel> model,
                                             std::optional<StoreError>* error);
    // Closes the read connections first, then the store's own connection.
    ~SQLiteStore();
    SQLiteStore(const SQLiteStore&) = delete;
    SQLiteStore& operator=(const SQLiteStore&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Where the copy taken before upgrading a store of `version` lies while the upgrade runs.
    static std::filesystem::path upgradeBackupPath(const std::filesystem::path& path, std::int64_t version);

    std::optional<std::vector<RowData>> fetchRows(const EntityDescription& entity,
                                                  std::optional<std::int64_t> rowID,
                                                  std::optional<StoreError>* error);
    // The stored bytes of a deferred attribute (none when NULL or on error).
    std::optional<Bytes> fetchDeferred(const EntityDescription& entity, std::size_t attributeIndex,
                                       std::int64_t rowID);
    // The same through any connection to this store's file, e.g. a lease of readConnections() on a worker
    // thread.
    static std::optional<Bytes> fetchDeferred(sqlite::Database& database, const EntityDescription& entity,
                                              std::size_t attributeIndex, std::int64_t rowID);
    // Read-only connections for reading deferred values on worker threads (see ReadConnectionPool), opened
    // on first use. None for an in-memory store, and while a transaction is open here (other connections
    // cannot see its writes). Main thread, like the rest of the store.
    ReadConnectionPool* readConnections();
    // Row ids of `entity` whose to-one `relationshipName` column holds `target`.
    std::vector<std::int64_t> rowsReferencing(const EntityDescription& entity,
                                              const std::string& relationshipName, std::int64_t target);

    // A save is begin(), maxRowID() for the entities that get new rows, apply() per row, then commit();
    // any failure is followed by rollback(), which leaves the file as it was before begin().
    std::optional<StoreError> begin();
    std::optional<std::int64_t> maxRowID(const EntityDescription& entity);
    // Commits, then folds the write-ahead log into the file (a passive checkpoint).
    std::optional<StoreError> commit();
    void rollback();
    std::optional<StoreError> apply(const RowWrite& write);

    sqlite::Database& database() { return db_; }

private:
    SQLiteStore(std::filesystem::path path, sqlite::Database db,
                std::shared_ptr<const ManagedObjectModel> model);
    // The version the file records: none when it records none yet (a new file); outer none on an error.
    std::optional<std::optional<std::int64_t>> storedVersion();
    std::optional<StoreError> prepareSchema(std::optional<std::int64_t> stored);
    std::optional<StoreError> run(const std::string& sql, const std::vector<Value>& values);
    StoreError errorFrom(int code, const std::string& message, StoreError::Code fallback) const;

    std::filesystem::path path_;
    sqlite::Database db_;
    std::shared_ptr<const ManagedObjectModel> model_;
    // Set once open() has accepted the file: no other connection may touch a file that gets refused.
    bool accepted_ = false;
    std::unique_ptr<ReadConnectionPool> readConnections_;
};

} // namespace quorbel::store
