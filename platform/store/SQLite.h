#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quorbel::store::sqlite {

// The outcome of one SQLite call: the result code and, on failure, SQLite's message.
struct Status {
    int code = 0;
    std::string message;

    bool ok() const { return code == 0 || code == 100 || code == 101; } // OK, ROW, DONE
};

// A prepared statement. Values are always bound, never spliced into the SQL text.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // Parameters are numbered from 1, as in SQLite.
    void bindNull(int index);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindText(int index, std::string_view value);
    void bindBlob(int index, std::span<const std::uint8_t> value);

    // true while a row is available; false when done or on error (see status()).
    bool step();
    const Status& status() const { return status_; }
    void reset();

    bool isNull(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::vector<std::uint8_t> columnBlob(int column) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    Status status_;
};

// An open database connection, closed when the object goes.
class Database {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };
    // serialized: any thread may call at any time (SQLite locks each call). oneThreadAtATime: SQLite takes
    // no lock; the owner hands the connection to one thread at a time.
    enum class Threading { serialized, oneThreadAtATime };

    static std::optional<Database> open(const std::string& path, Mode mode, Status* error,
                                        Threading threading = Threading::serialized);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    ~Database();

    // Runs SQL without parameters (schema statements, pragmas, transaction control).
    Status exec(const std::string& sql);
    std::optional<Statement> prepare(const std::string& sql, Status* error);
    Status lastError() const;
    bool isReadOnly() const;
    // Whether a transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
    bool inTransaction() const;
    std::int64_t lastInsertRowID() const;
    // The absolute path of the database file as SQLite opened it; empty for an in-memory or temporary one.
    std::string filename() const;
    // Whether closing the last connection folds the write-ahead log into the file (SQLite's default).
    // Off, the file and its log are left exactly as they are.
    void setCheckpointOnClose(bool checkpoint);
    // From now on only statements that read prepare: writes, pragmas (a checkpoint among them), transaction
    // control and attaching fail with SQLite's "not authorized".
    void allowOnlyReads();
    // Writes a consistent copy of the whole database (the log's committed pages included) to `path`.
    [[nodiscard]] Status copyTo(const std::string& path);
    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// "name" with embedded quotes doubled: a safe SQL identifier for names that come from the model.
std::string quoteIdentifier(std::string_view name);

} // namespace quorbel::store::sqlite
