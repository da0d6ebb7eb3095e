#include "platform/store/SQLiteStore.h"

#include <sqlite3.h>

#include <set>
#include <thread>

namespace quorbel::store {

namespace {
using sqlite::quoteIdentifier;
// Integer primary key of every entity table and every deferred value table, and the column every
// foreign key points at.
constexpr const char* rowIDColumn = "_pk";

// Dates are REAL because bindValue stores them as seconds since 1970, and booleans are INTEGER
// because they are bound as 1 or 0.
const char* columnType(AttributeType type) {
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean:
        return "INTEGER";
    case AttributeType::floatType:
    case AttributeType::doubleType:
    case AttributeType::date:
        return "REAL";
    case AttributeType::string:
        return "TEXT";
    case AttributeType::uuid:
    case AttributeType::binary:
    case AttributeType::transformable:
        return "BLOB";
    }
    // Reached only for a value outside the listed enumerators.
    return "BLOB";
}

// Large values live in a table of their own per attribute, one row per object that has a value, so that a
// save rewrites only the values that changed (SQLite rewrites a whole row, blobs included, on any update).
std::string valueTable(const EntityDescription& entity, const AttributeDescription& attribute) {
    // Entity and attribute are joined by a dot inside one quoted identifier, so "Photo" and
    // "image" give the single table name "Photo.image", not a schema-qualified name.
    return quoteIdentifier(entity.name() + "." + attribute.name);
}

// Deferred checking tests the reference only at COMMIT, so a save may write rows in any order
// within its transaction; it is enforced only because open() turns foreign_keys on.
std::string foreignKeyClause(const RelationshipDescription& r) {
    return "INTEGER REFERENCES " + quoteIdentifier(r.destinationEntityName) + "(" +
           quoteIdentifier(rowIDColumn) + ") DEFERRABLE INITIALLY DEFERRED";
}

// Chooses the binding by the alternative the Value holds, not by the attribute type: UUIDs become
// their raw byte blob, dates a double of seconds since 1970, booleans 1 or 0, and monostate NULL.
void bindValue(sqlite::Statement& statement, int index, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                statement.bindNull(index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                statement.bindInt64(index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                statement.bindDouble(index, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                statement.bindInt64(index, v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::string>) {
                statement.bindText(index, v);
            } else if constexpr (std::is_same_v<T, foundation::UUID>) {
                statement.bindBlob(index, v.bytes());
            } else if constexpr (std::is_same_v<T, foundation::Date>) {
                statement.bindDouble(index, v.timeIntervalSince1970());
            } else if constexpr (std::is_same_v<T, Bytes>) {
                statement.bindBlob(index, v);
            } else {
                statement.bindNull(index); // transformables are encoded before they get here
            }
        },
        value);
}

// The reverse of bindValue, keyed on the model's attribute type rather than SQLite's storage
// class, so a column must have been written for the same type. NULL always reads as monostate.
Value readValue(const sqlite::Statement& statement, int column, AttributeType type) {
    if (statement.isNull(column)) {
        return std::monostate{};
    }
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        return statement.columnInt64(column);
    case AttributeType::boolean:
        return statement.columnInt64(column) != 0;
    case AttributeType::floatType:
    case AttributeType::doubleType:
        return statement.columnDouble(column);
    case AttributeType::date:
        return foundation::Date(statement.columnDouble(column));
    case AttributeType::string:
        return statement.columnText(column);
    case AttributeType::uuid: {
        auto bytes = statement.columnBlob(column);
        // A uuid blob of any length other than 16 reads as no value instead of failing the whole
        // fetch.
        if (bytes.size() != 16) {
            return std::monostate{};
        }
        // Zero-initialised, then filled with exactly 16 bytes because the length was checked
        // above.
        foundation::UUID::Bytes raw{};
        std::copy(bytes.begin(), bytes.end(), raw.begin());
        return foundation::UUID(raw);
    }
    case AttributeType::binary:
    case AttributeType::transformable:
        // Transformables come back still encoded, as their stored bytes.
        return statement.columnBlob(column);
    }
    return std::monostate{};
}
} // namespace

// Only open() constructs a store; accepted_ stays false until open() has finished every step.
SQLiteStore::SQLiteStore(std::filesystem::path path, sqlite::Database db,
                         std::shared_ptr<const ManagedObjectModel> model)
    : path_(std::move(path)), db_(std::move(db)), model_(std::move(model)) {}

SQLiteStore::~SQLiteStore() {
    // Closes the pooled read connections before db_, the store's own connection, is destroyed with
    // the other members.
    readConnections_.reset();
}

namespace {
// Masking with 0xff reduces an extended result code to its primary code, e.g. SQLITE_IOERR_READ
// (266) becomes SQLITE_IOERR (10), which is unlisted and so takes the fallback. userInfo keeps the
// unmasked code, SQLite's message and the path, each as text.
StoreError storeError(const std::filesystem::path& path, int code, const std::string& message,
                      StoreError::Code fallback) {
    StoreError error;
    switch (code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        error.code = StoreError::cannotOpen;
        error.localizedDescription = "The file couldn't be opened.";
        break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        error.code = StoreError::notADatabase;
        error.localizedDescription = "The file couldn't be opened because it isn't in the correct format.";
        break;
    case SQLITE_READONLY:
        error.code = StoreError::readOnly;
        error.localizedDescription = "The file couldn't be saved because it is read-only.";
        break;
    default:
        // The description depends only on whether the fallback is saveFailed; every other fallback
        // reads as a failed read.
        error.code = fallback;
        error.localizedDescription = fallback == StoreError::saveFailed
                                         ? "The operation couldn't be completed."
                                         : "The store couldn't be read.";
        break;
    }
    error.userInfo.emplace_back("NSSQLiteErrorDomain", std::to_string(code));
    error.userInfo.emplace_back("reason", "\"" + message + "\"");
    error.userInfo.emplace_back("NSFilePath", "\"" + path.string() + "\"");
    return error;
}
} // namespace

StoreError SQLiteStore::errorFrom(int code, const std::string& message, StoreError::Code fallback) const {
    return storeError(path_, code, message, fallback);
}

std::unique_ptr<SQLiteStore> SQLiteStore::open(const std::filesystem::path& path,
                                               std::shared_ptr<const ManagedObjectModel> model,
                                               std::optional<StoreError>* error) {
    // Writes the error only when the caller passed somewhere to put it. Returning drops any store
    // built so far, closing its connection while checkpoint-on-close is still off.
    auto fail = [&](StoreError e) -> std::unique_ptr<SQLiteStore> {
        if (error) {
            *error = std::move(e);
        }
        return nullptr;
    };
    // The model is checked before the disk is touched, so an invalid model creates neither a
    // directory nor a file.
    if (auto fault = model->validate(); !fault.empty()) {
        return fail(
            {StoreError::incompatibleVersion, "The model is not valid.", {{"reason", "\"" + fault + "\""}}});
    }
    std::error_code ec;
    // Errors creating the directory are swallowed through ec; a directory that is still missing
    // surfaces as SQLite's open failure below.
    if (path != inMemoryPath && path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    sqlite::Status status;
    auto db = sqlite::Database::open(path.string(), sqlite::Database::Mode::ReadWriteCreate, &status);
    if (!db) {
        return fail(storeError(path, status.code, status.message, StoreError::cannotOpen));
    }
    // Until the store is accepted, closing must not fold a write-ahead log into the file: a refused
    // file and its log stay exactly as they were.
    db->setCheckpointOnClose(false);
    std::unique_ptr<SQLiteStore> store(new SQLiteStore(path, std::move(*db), std::move(model)));
    if (store->db_.isReadOnly()) {
        return fail(
            store->errorFrom(SQLITE_READONLY, "attempt to write a readonly database", StoreError::readOnly));
    }
    // The first statements read the header: a file that is not a database fails here, before any write.
    auto check = [&](const std::string& sql, const std::string& expected) -> std::optional<StoreError> {
        sqlite::Status prepareStatus;
        auto statement = store->db_.prepare(sql, &prepareStatus);
        if (!statement) {
            return store->errorFrom(prepareStatus.code, prepareStatus.message, StoreError::notADatabase);
        }
        if (!statement->step()) {
            auto s = statement->status();
            return store->errorFrom(s.code, s.message, StoreError::notADatabase);
        }
        auto answer = statement->columnText(0);
        if (!expected.empty() && answer != expected) {
            return store->errorFrom(SQLITE_CORRUPT, sql + ": " + answer, StoreError::notADatabase);
        }
        return std::nullopt;
    };
    // quick_check answers "ok" for a sound file; anything else is its first problem report, and
    // the file is refused unchanged.
    if (auto e = check("PRAGMA quick_check", "ok")) {
        return fail(*e);
    }
    // A store from a newer model is refused while nothing has been written, not even the journal mode.
    auto stored = store->storedVersion();
    // The outer none means reading the version failed; its details come from the connection's last
    // error, since storedVersion() passes no status out.
    if (!stored) {
        return fail(store->errorFrom(store->db_.lastError().code, store->db_.lastError().message,
                                     StoreError::notADatabase));
    }
    // Only a newer recorded version is refused; an equal or older one, or none at all, continues.
    if (*stored && **stored > store->model_->version()) {
        return fail(StoreError{
            StoreError::incompatibleVersion,
            "The model used to open the store is incompatible with the one used to create the store.",
            {{"storeVersion", std::to_string(**stored)},
             {"modelVersion", std::to_string(store->model_->version())}}});
    }
    // Large pages for a new file: a save writes images of megabytes, and with the default 4 KiB pages it
    // costs thousands of page writes and chain reads, all on the thread that saves. An existing file keeps
    // the page size it was made with.
    if (auto s = store->db_.exec("PRAGMA page_size=65536"); !s.ok()) {
        return fail(store->errorFrom(s.code, s.message, StoreError::cannotOpen));
    }
    // An in-memory database (path ":memory:", handy for tests of code above the store) has no WAL.
    if (auto e = check("PRAGMA journal_mode=WAL", path == inMemoryPath ? "memory" : "wal")) {
        return fail(*e);
    }
    // foreign_keys is per connection and off by default in SQLite, so it is set on every open;
    // without it the REFERENCES clauses are not enforced.
    for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA synchronous=FULL"}) {
        if (auto s = store->db_.exec(pragma); !s.ok()) {
            return fail(store->errorFrom(s.code, s.message, StoreError::cannotOpen));
        }
    }
    // Before an upgrade a copy of the file is kept beside it, removed once the upgrade has committed.
    const bool upgrading = *stored && **stored < store->model_->version();
    std::filesystem::path backup;
    if (upgrading && path != inMemoryPath) {
        backup = upgradeBackupPath(path, **stored);
        // Any file already at the backup path is removed first, ignoring failure.
        std::filesystem::remove(backup, ec);
        if (auto s = store->db_.copyTo(backup.string()); !s.ok()) {
            // A failed copy leaves no partial backup behind, and open() stops before any schema
            // change.
            std::filesystem::remove(backup, ec);
            return fail(store->errorFrom(s.code, "could not copy the store before upgrading it: " + s.message,
                                         StoreError::cannotOpen));
        }
    }
    // On failure the schema transaction has been rolled back, and the backup taken above is left
    // on disk.
    if (auto e = store->prepareSchema(*stored)) {
        return fail(*e);
    }
    // backup is empty for a store that is not upgrading and for an in-memory one.
    if (!backup.empty()) {
        std::filesystem::remove(backup, ec);
    }
    // From here a close may fold the log into the file, and readConnections() may open its pool.
    store->db_.setCheckpointOnClose(true);
    store->accepted_ = true;
    return store;
}

std::filesystem::path SQLiteStore::upgradeBackupPath(const std::filesystem::path& path,
                                                     std::int64_t version) {
    // e.g. "/data/app.sqlite" at version 3 gives "/data/app.sqlite.version-3.backup".
    return path.string() + ".version-" + std::to_string(version) + ".backup";
}

std::optional<std::optional<std::int64_t>> SQLiteStore::storedVersion() {
    // The table name is bound rather than spliced; a count of 0 means the file has never recorded
    // a version.
    auto table = db_.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", nullptr);
    if (!table) {
        return std::nullopt;
    }
    table->bindText(1, versionTableName);
    if (!table->step()) {
        return std::nullopt;
    }
    if (table->columnInt64(0) == 0) {
        return std::optional<std::int64_t>{};
    }
    auto query =
        db_.prepare(std::string("SELECT version FROM ") + quoteIdentifier(versionTableName), nullptr);
    if (!query) {
        return std::nullopt;
    }
    // Only the first row is read; a version table without rows counts as no version, and a step
    // error as a failed read.
    if (query->step()) {
        return std::optional<std::int64_t>{query->columnInt64(0)};
    }
    if (!query->status().ok()) {
        return std::nullopt;
    }
    return std::optional<std::int64_t>{};
}

// All schema work runs in one BEGIN IMMEDIATE transaction; every failure path rolls it back before
// returning, so tables and recorded version stay as they were.
std::optional<StoreError> SQLiteStore::prepareSchema(std::optional<std::int64_t> stored) {
    if (auto e = begin()) {
        return e;
    }
    // Rolls back, then maps the status with cannotOpen as the fallback.
    auto failed = [&](const sqlite::Status& s) {
        rollback();
        return errorFrom(s.code, s.message, StoreError::cannotOpen);
    };
    auto s = db_.exec(std::string("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(versionTableName) +
                      " (version INTEGER NOT NULL)");
    if (!s.ok()) {
        return failed(s);
    }
    sqlite::Status status;
    // False for a new file, so defaults are filled in only for rows an older model wrote.
    const bool upgrading = stored && *stored < model_->version();
    // Tables and columns the model has and the file lacks are added: older stores move up in place.
    for (const auto& entity : model_->entities()) {
        std::string table = quoteIdentifier(entity->name());
        // Builds the full table only when it does not exist yet; an existing table is left as it
        // is here and gets its missing columns through the ALTER statements below.
        std::string sql = "CREATE TABLE IF NOT EXISTS " + table + " (" + quoteIdentifier(rowIDColumn) +
                          " INTEGER PRIMARY KEY";
        for (const auto& a : entity->attributes()) {
            if (!a.isDeferred()) {
                sql += ", " + quoteIdentifier(a.name) + " " + columnType(a.type);
            }
        }
        for (const auto& r : entity->relationships()) {
            if (!r.isToMany) {
                sql += ", " + quoteIdentifier(r.name) + " " + foreignKeyClause(r);
            }
        }
        sql += ")";
        if (s = db_.exec(sql); !s.ok()) {
            return failed(s);
        }
        for (const auto& a : entity->attributes()) {
            if (a.isDeferred()) {
                // In a side table, _pk is both the primary key and a reference to the owning row,
                // so deleting the owner cascades to its value.
                if (s = db_.exec("CREATE TABLE IF NOT EXISTS " + valueTable(*entity, a) + " (" +
                                 quoteIdentifier(rowIDColumn) + " INTEGER PRIMARY KEY REFERENCES " + table +
                                 "(" + quoteIdentifier(rowIDColumn) +
                                 ") ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, " + "value " +
                                 columnType(a.type) + ")");
                    !s.ok()) {
                    return failed(s);
                }
            }
        }
        std::set<std::string> existing;
        auto info = db_.prepare("SELECT name FROM pragma_table_info(?)", &status);
        if (!info) {
            return failed(status);
        }
        info->bindText(1, entity->name());
        while (info->step()) {
            existing.insert(info->columnText(0));
        }
        for (const auto& a : entity->attributes()) {
            if (a.isDeferred()) {
                continue;
            }
            // Columns are only ever added, never dropped or retyped.
            const bool added = !existing.count(a.name);
            if (added) {
                if (s = db_.exec("ALTER TABLE " + table + " ADD COLUMN " + quoteIdentifier(a.name) + " " +
                                 columnType(a.type));
                    !s.ok()) {
                    return failed(s);
                }
            }
            // Rows written by an older model get the default of a column that is new to them, and of a
            // required one they left empty, so that they pass validation when saved again.
            if (upgrading && !isNone(a.defaultValue) && (added || !a.isOptional)) {
                if (auto e = run("UPDATE " + table + " SET " + quoteIdentifier(a.name) + " = ? WHERE " +
                                     quoteIdentifier(a.name) + " IS NULL",
                                 {a.defaultValue})) {
                    rollback();
                    return e;
                }
            }
        }
        for (const auto& r : entity->relationships()) {
            if (r.isToMany) {
                continue;
            }
            if (!existing.count(r.name)) {
                if (s = db_.exec("ALTER TABLE " + table + " ADD COLUMN " + quoteIdentifier(r.name) + " " +
                                 foreignKeyClause(r));
                    !s.ok()) {
                    return failed(s);
                }
            }
            // One index per to-one column, named entity_relationship, serving lookups by target
            // such as rowsReferencing().
            if (s = db_.exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(entity->name() + "_" + r.name) +
                             " ON " + table + " (" + quoteIdentifier(r.name) + ")");
                !s.ok()) {
                return failed(s);
            }
        }
    }
    if (upgrading) {
        for (const auto& step : model_->migrationSteps()) {
            // Runs, in the order the model lists them, the steps whose version lies after the
            // stored one and up to the model's. e.g. stored 2 and model 4 run steps 3 and 4.
            if (step.version <= *stored || step.version > model_->version()) {
                continue;
            }
            // A step without a migrate function counts as success; a failing one rolls back, and
            // its version is added to the error.
            if (s = step.migrate ? step.migrate(db_) : sqlite::Status{}; !s.ok()) {
                rollback();
                auto error = errorFrom(s.code, s.message, StoreError::cannotOpen);
                error.userInfo.emplace_back("migrationStep", std::to_string(step.version));
                return error;
            }
        }
    }
    // The version is rewritten only when absent or different; delete-then-insert leaves exactly
    // one row.
    if (!stored || *stored != model_->version()) {
        auto clear = db_.exec(std::string("DELETE FROM ") + quoteIdentifier(versionTableName));
        if (!clear.ok()) {
            return failed(clear);
        }
        auto insert = db_.prepare(std::string("INSERT INTO ") + quoteIdentifier(versionTableName) +
                                      " (version) VALUES (?)",
                                  &status);
        if (!insert) {
            return failed(status);
        }
        insert->bindInt64(1, model_->version());
        // The result of step() is not used; an INSERT ends with DONE, which status().ok() accepts,
        // so the status decides.
        insert->step();
        if (!insert->status().ok()) {
            return failed(insert->status());
        }
    }
    // commit() rolls back by itself when it fails.
    return commit();
}

// Selects _pk, then the non-deferred attributes in model order, then the to-one relationships; the
// index vectors record which model slot each result column fills. e.g. attributes [name,
// image(deferred), age] and one to-one owner give SELECT _pk, name, age, owner, where column 2
// fills attribute 2 and column 3 fills relationship 0.
std::optional<std::vector<RowData>> SQLiteStore::fetchRows(const EntityDescription& entity,
                                                           std::optional<std::int64_t> rowID,
                                                           std::optional<StoreError>* error) {
    std::string sql = std::string("SELECT ") + quoteIdentifier(rowIDColumn);
    std::vector<std::size_t> attributeColumns;
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        if (!entity.attributes()[i].isDeferred()) {
            sql += ", " + quoteIdentifier(entity.attributes()[i].name);
            attributeColumns.push_back(i);
        }
    }
    std::vector<std::size_t> relationshipColumns;
    for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
        if (!entity.relationships()[i].isToMany) {
            sql += ", " + quoteIdentifier(entity.relationships()[i].name);
            relationshipColumns.push_back(i);
        }
    }
    sql += " FROM " + quoteIdentifier(entity.name());
    if (rowID) {
        sql += " WHERE " + quoteIdentifier(rowIDColumn) + " = ?";
    }
    sql += " ORDER BY " + quoteIdentifier(rowIDColumn);
    sqlite::Status status;
    auto statement = db_.prepare(sql, &status);
    if (!statement) {
        if (error) {
            *error = errorFrom(status.code, status.message, StoreError::fetchFailed);
        }
        return std::nullopt;
    }
    if (rowID) {
        statement->bindInt64(1, *rowID);
    }
    std::vector<RowData> rows;
    while (statement->step()) {
        RowData row;
        row.rowID = statement->columnInt64(0);
        // Slots of deferred attributes stay default-constructed.
        row.attributes.resize(entity.attributes().size());
        row.foreignKeys.resize(entity.relationships().size(), 0);
        int column = 1;
        for (auto i : attributeColumns) {
            row.attributes[i] = readValue(*statement, column++, entity.attributes()[i].type);
        }
        for (auto i : relationshipColumns) {
            // A NULL key reads as 0, the same value to-many slots keep.
            row.foreignKeys[i] = statement->isNull(column) ? 0 : statement->columnInt64(column);
            ++column;
        }
        rows.push_back(std::move(row));
    }
    // A step error after some rows discards the rows already read and returns none.
    if (!statement->status().ok()) {
        if (error) {
            *error =
                errorFrom(statement->status().code, statement->status().message, StoreError::fetchFailed);
        }
        return std::nullopt;
    }
    return rows;
}

std::optional<Bytes> SQLiteStore::fetchDeferred(const EntityDescription& entity, std::size_t attributeIndex,
                                                std::int64_t rowID) {
    return fetchDeferred(db_, entity, attributeIndex, rowID);
}

// Returns none alike when no side row exists, when its value is NULL, or when preparing or
// stepping fails.
std::optional<Bytes> SQLiteStore::fetchDeferred(sqlite::Database& database, const EntityDescription& entity,
                                                std::size_t attributeIndex, std::int64_t rowID) {
    auto statement =
        database.prepare("SELECT value FROM " + valueTable(entity, entity.attributes()[attributeIndex]) +
                             " WHERE " + quoteIdentifier(rowIDColumn) + " = ?",
                         nullptr);
    if (!statement) {
        return std::nullopt;
    }
    statement->bindInt64(1, rowID);
    if (!statement->step() || statement->isNull(0)) {
        return std::nullopt;
    }
    return statement->columnBlob(0);
}

ReadConnectionPool* SQLiteStore::readConnections() {
    // Other connections cannot see this one's uncommitted writes, so no pool is handed out during
    // a transaction or before open() has accepted the file.
    if (!accepted_ || db_.inTransaction()) {
        return nullptr;
    }
    if (!readConnections_) {
        // The file SQLite opened, not path_: a relative path would follow later changes of directory.
        auto file = db_.filename();
        if (file.empty()) { // in memory
            return nullptr;
        }
        readConnections_ =
            std::make_unique<ReadConnectionPool>(file, std::max(1u, std::thread::hardware_concurrency()));
    }
    return readConnections_.get();
}

std::vector<std::int64_t> SQLiteStore::rowsReferencing(const EntityDescription& entity,
                                                       const std::string& relationshipName,
                                                       std::int64_t target) {
    // Empty both when no row matches and when the statement cannot be prepared.
    std::vector<std::int64_t> rows;
    auto statement = db_.prepare(
        "SELECT " + quoteIdentifier(rowIDColumn) + " FROM " + quoteIdentifier(entity.name()) + " WHERE " +
            quoteIdentifier(relationshipName) + " = ? ORDER BY " + quoteIdentifier(rowIDColumn),
        nullptr);
    if (!statement) {
        return rows;
    }
    statement->bindInt64(1, target);
    while (statement->step()) {
        rows.push_back(statement->columnInt64(0));
    }
    return rows;
}

std::optional<StoreError> SQLiteStore::begin() {
    // IMMEDIATE takes the write lock at once, so a busy database fails here rather than at the
    // first write.
    auto s = db_.exec("BEGIN IMMEDIATE");
    if (!s.ok()) {
        return errorFrom(s.code, s.message, StoreError::saveFailed);
    }
    return std::nullopt;
}

std::optional<StoreError> SQLiteStore::commit() {
    auto s = db_.exec("COMMIT");
    if (!s.ok()) {
        auto error = errorFrom(s.code, s.message, StoreError::saveFailed);
        // Rolling back leaves no transaction open, which would otherwise keep readConnections()
        // returning none.
        rollback();
        return error;
    }
    // Fold the log into the file at once, so a lost or damaged log cannot take a save with it. It only
    // copies pages no reader needs; if it cannot finish now, the next commit's does.
    db_.exec("PRAGMA wal_checkpoint(PASSIVE)");
    return std::nullopt;
}

void SQLiteStore::rollback() {
    // The result is ignored; this is called on paths where the transaction may already have ended.
    db_.exec("ROLLBACK");
}

std::optional<std::int64_t> SQLiteStore::maxRowID(const EntityDescription& entity) {
    // COALESCE gives 0 rather than NULL for an empty table.
    auto statement = db_.prepare("SELECT COALESCE(MAX(" + quoteIdentifier(rowIDColumn) + "), 0) FROM " +
                                     quoteIdentifier(entity.name()),
                                 nullptr);
    if (!statement || !statement->step()) {
        return std::nullopt;
    }
    return statement->columnInt64(0);
}

// Prepares, binds the values at parameters 1..n in order, and steps once, which suits statements
// that return no rows. Prepare and step failures both map with saveFailed as the fallback.
std::optional<StoreError> SQLiteStore::run(const std::string& sql, const std::vector<Value>& values) {
    sqlite::Status status;
    auto statement = db_.prepare(sql, &status);
    if (!statement) {
        return errorFrom(status.code, status.message, StoreError::saveFailed);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        bindValue(*statement, static_cast<int>(i) + 1, values[i]);
    }
    statement->step();
    if (!statement->status().ok()) {
        return errorFrom(statement->status().code, statement->status().message, StoreError::saveFailed);
    }
    return std::nullopt;
}

std::optional<StoreError> SQLiteStore::apply(const RowWrite& write) {
    const auto& entity = *write.entity;
    std::string table = quoteIdentifier(entity.name());
    std::string key = quoteIdentifier(rowIDColumn);
    Value rowID = write.rowID;

    // Side-table values are deleted before the main row, one statement per deferred attribute; the
    // first failure stops the removal.
    if (write.kind == RowWrite::Kind::remove) {
        for (const auto& a : entity.attributes()) {
            if (a.isDeferred()) {
                if (auto e =
                        run("DELETE FROM " + valueTable(entity, a) + " WHERE " + key + " = ?", {rowID})) {
                    return e;
                }
            }
        }
        return run("DELETE FROM " + table + " WHERE " + key + " = ?", {rowID});
    }

    std::vector<std::pair<std::string, Value>> plain;
    std::vector<std::pair<const AttributeDescription*, Value>> deferred;
    // Names that are deferred attributes go to side tables; everything else, to-one keys included
    // since attributeIndex() finds no attribute for them, goes into the main row.
    for (const auto& [name, value] : write.columns) {
        auto index = entity.attributeIndex(name);
        if (index && entity.attributes()[*index].isDeferred()) {
            deferred.emplace_back(&entity.attributes()[*index], value);
        } else {
            plain.emplace_back(name, value);
        }
    }
    if (write.kind == RowWrite::Kind::insert) {
        // An insert always writes _pk, even with no plain columns.
        std::string sql = "INSERT INTO " + table + " (" + key;
        std::string placeholders = "?";
        std::vector<Value> values{rowID};
        for (const auto& [name, value] : plain) {
            sql += ", " + quoteIdentifier(name);
            placeholders += ", ?";
            values.push_back(value);
        }
        if (auto e = run(sql + ") VALUES (" + placeholders + ")", values)) {
            return e;
        }
    } else if (!plain.empty()) {
        std::string sql = "UPDATE " + table + " SET ";
        std::vector<Value> values;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // e.g. plain {title, owner} gives UPDATE "E" SET "title" = ?, "owner" = ? WHERE "_pk"
            // = ?, with the row id bound last.
            sql += (i ? ", " : "") + quoteIdentifier(plain[i].first) + " = ?";
            values.push_back(plain[i].second);
        }
        values.push_back(rowID);
        if (auto e = run(sql + " WHERE " + key + " = ?", values)) {
            return e;
        }
    }
    for (const auto& [attribute, value] : deferred) {
        std::optional<StoreError> e;
        // Clearing a deferred value deletes its side row on update; on insert there is no row yet,
        // so nothing is run.
        if (isNone(value)) {
            if (write.kind == RowWrite::Kind::update) {
                e = run("DELETE FROM " + valueTable(entity, *attribute) + " WHERE " + key + " = ?", {rowID});
            }
        } else {
            // An upsert on _pk writes the value whether or not a side row exists already.
            e = run("INSERT INTO " + valueTable(entity, *attribute) + " (" + key +
                        ", value) VALUES (?, ?) ON CONFLICT(" + key +
                        ") DO UPDATE SET value = excluded.value",
                    {rowID, value});
        }
        if (e) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace quorbel::store
