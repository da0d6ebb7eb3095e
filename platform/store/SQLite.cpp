/*
 * Thin RAII wrappers over the SQLite C API. A Database owns one connection handle and prepares
 * Statements that borrow it, and each result code is turned into a Status carrying SQLite's
 * message. The file also provides a read-only authorizer, a checkpoint-on-close switch, a
 * whole-file copy by backup, and identifier quoting.
 */
#include "platform/store/SQLite.h"

#include <sqlite3.h>

#include <utility>

namespace quorbel::store::sqlite {

namespace {
// When no handle exists, for example because opening could not allocate one, the message comes
// from the code alone.
Status statusOf(sqlite3* db, int code) {
    Status status{code, {}};
    if (!status.ok()) {
        status.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    }
    return status;
}

// Authorizer callback: any action other than selecting, reading columns, calling functions or
// recursing in a CTE makes prepare fail.
int readsOnly(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}
} // namespace

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      status_(std::move(other.status_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement this one held is finalized first; finalizing a null statement does
        // nothing.
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        status_ = std::move(other.status_);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
}
void Statement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}
void Statement::bindDouble(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
}
void Statement::bindText(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
    sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
void Statement::bindBlob(int index, std::span<const std::uint8_t> value) {
    // A zero-length blob is still a blob, not NULL.
    static const std::uint8_t empty = 0;
    // An empty span's data() may be null, and SQLite binds a null pointer as NULL. A pointer to a
    // static byte with size 0 therefore binds an empty blob instead.
    sqlite3_bind_blob64(stmt_, index, value.empty() ? &empty : value.data(), value.size(), SQLITE_TRANSIENT);
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    // The code of the last step is kept, so callers can tell the end of the rows apart from an
    // error once this returns false.
    status_ = statusOf(db_, rc);
    return rc == SQLITE_ROW;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so each reuse starts with every parameter NULL.
    sqlite3_clear_bindings(stmt_);
    status_ = {};
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}
std::string Statement::columnText(int column) const {
    auto text = sqlite3_column_text(stmt_, column);
    // The byte count is read after the text, so it is the UTF-8 length and embedded NULs are kept.
    // A NULL column gives an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : "";
}
std::vector<std::uint8_t> Statement::columnBlob(int column) const {
    auto data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns a null pointer for a zero-length blob, which becomes an empty vector.
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{};
}

std::optional<Database> Database::open(const std::string& path, Mode mode, Status* error,
                                       Threading threading) {
    // Only the serialized mode gets SQLite's per-connection mutex; any other threading value opens
    // without it.
    int flags = threading == Threading::serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = statusOf(db, rc);
        }
        // A failed open can still hand back a handle, which must be closed; sqlite3_close ignores
        // null.
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_extended_result_codes(db, 1);
    // A locked database is retried for up to 5000 ms before the call reports SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return Database(db);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // sqlite3_close_v2 defers the real close until every statement on the handle is finalized.
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

Status Database::exec(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    Status status{rc, message ? message : ""};
    // The message is allocated by SQLite, so it is copied into the Status before being freed with
    // sqlite3_free.
    sqlite3_free(message);
    if (!status.ok() && status.message.empty()) {
        status.message = sqlite3_errstr(rc);
    }
    return status;
}

std::optional<Statement> Database::prepare(const std::string& sql, Status* error) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = statusOf(db_, rc);
        }
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    return Statement(db_, stmt);
}

Status Database::lastError() const {
    return statusOf(db_, sqlite3_errcode(db_));
}
bool Database::isReadOnly() const {
    // sqlite3_db_readonly returns -1 when there is no "main" database, which also reads as not
    // read-only.
    return sqlite3_db_readonly(db_, "main") == 1;
}
bool Database::inTransaction() const {
    // Autocommit is off exactly while a transaction is open.
    return sqlite3_get_autocommit(db_) == 0;
}
std::int64_t Database::lastInsertRowID() const {
    return sqlite3_last_insert_rowid(db_);
}
std::string Database::filename() const {
    const char* name = sqlite3_db_filename(db_, "main");
    return name ? name : "";
}

void Database::setCheckpointOnClose(bool checkpoint) {
    // The option means "no checkpoint", so the flag is inverted: passing false sets it to 1.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
}

void Database::allowOnlyReads() {
    sqlite3_set_authorizer(db_, readsOnly, nullptr);
}

Status Database::copyTo(const std::string& path) {
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
        if (backup) {
            // A step of -1 copies every page at once, and finish returns the result of the whole
            // backup.
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        } else {
            // A failed init records its error on the destination handle.
            rc = sqlite3_errcode(copy);
        }
    }
    Status status = statusOf(copy, rc);
    sqlite3_close_v2(copy);
    return status;
}

std::string quoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        // Embedded quotes are doubled, so a"b becomes "a""b".
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace quorbel::store::sqlite
