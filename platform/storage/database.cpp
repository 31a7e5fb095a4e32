#include "platform/storage/database.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

// The mask drops the extended part of the code, which the constructor switches on: a unique
// violation arrives as 2067, and 2067 & 0xff is 19, plain SQLITE_CONSTRAINT. A code without a
// case, SQLITE_RANGE and SQLITE_MISUSE among them, counts as Sql.
StorageError::Kind kindOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StorageError::Kind::Busy;
        case SQLITE_CONSTRAINT:
            return StorageError::Kind::Constraint;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StorageError::Kind::Corrupt;
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return StorageError::Kind::Io;
        case SQLITE_CANTOPEN:
            return StorageError::Kind::Open;
        default:
            return StorageError::Kind::Sql;
    }
}

std::filesystem::path pathOf(sqlite3* db) {
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? std::filesystem::path(name) : std::filesystem::path();
}

[[noreturn]] void fail(sqlite3* db, const std::filesystem::path& path, int rc, const std::string& what) {
    std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw StorageError(kindOf(rc), path, what + ": " + detail);
}

}  // namespace

// The base class is built before the members, so path.string() is read while path is still whole;
// the move into path_ comes after.
StorageError::StorageError(Kind kind, std::filesystem::path path, const std::string& message)
    : std::runtime_error(path.string() + ": " + message), kind_(kind), path_(std::move(path)) {}

const char* storageErrorKindName(StorageError::Kind kind) {
    switch (kind) {
        case StorageError::Kind::Open:
            return "open";
        case StorageError::Kind::Busy:
            return "busy";
        case StorageError::Kind::Constraint:
            return "constraint";
        case StorageError::Kind::Corrupt:
            return "corrupt";
        case StorageError::Kind::Io:
            return "io";
        case StorageError::Kind::Sql:
            return "sql";
        case StorageError::Kind::Format:
            return "format";
        case StorageError::Kind::Type:
            return "type";
        case StorageError::Kind::Truncated:
            return "truncated";
        case StorageError::Kind::Checksum:
            return "checksum";
    }
    return "unknown";
}

// --- Statement ---

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

// Without the self check, a statement moved onto itself would be finalized and then keep the dead
// pointer. A moved-from statement holds null, which sqlite3_finalize accepts and ignores.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::check(int rc, const char* what) const {
    if (rc == SQLITE_OK) return;
    sqlite3* db = sqlite3_db_handle(stmt_);
    const char* sql = sqlite3_sql(stmt_);
    fail(db, pathOf(db), rc, std::string(what) + " (" + (sql ? sql : "") + ")");
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value), "bind");
    return *this;
}

// SQLITE_TRANSIENT has SQLite copy the text during the call, so the view may point at a temporary.
// A statement that was stepped must be reset first, or the bind is refused with SQLITE_MISUSE.
Statement& Statement::bind(int index, std::string_view text) {
    check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
    // A zero-length blob must still be a blob, not NULL, so give SQLite a non-null pointer.
    static const char empty = 0;
    check(sqlite3_bind_blob64(stmt_, index, size ? data : &empty, size, SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

int Statement::parameterIndex(const char* name) const {
    int i = sqlite3_bind_parameter_index(stmt_, name);
    // SQLite numbers parameters from 1 and answers 0 for an unknown name; SQLITE_RANGE turns that
    // into an Sql error.
    if (i == 0) check(SQLITE_RANGE, (std::string("no parameter named ") + name).c_str());
    return i;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Reset so the statement can be reused; the error code from step is the one that matters.
    sqlite3_reset(stmt_);
    check(rc, "step");
    return false;
}

// Rows are stepped over and dropped. The reset ends the statement's hold on the database and lets
// it be bound again; when step throws, it has already done that reset.
void Statement::run() {
    while (step()) {
    }
    sqlite3_reset(stmt_);
}

void Statement::reset() { sqlite3_reset(stmt_); }
void Statement::clearBindings() { sqlite3_clear_bindings(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

// Ask for the type before reading the column as something else: once SQLite has converted a value,
// the type it reports is undefined.
ColumnType Statement::columnType(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return ColumnType::Integer;
        case SQLITE_FLOAT:
            return ColumnType::Float;
        case SQLITE_TEXT:
            return ColumnType::Text;
        case SQLITE_BLOB:
            return ColumnType::Blob;
        default:
            return ColumnType::Null;
    }
}

std::int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::columnFloat(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::columnText(int column) const {
    // The text call must come first: it may convert the value to UTF-8, and sqlite3_column_bytes
    // then counts the converted bytes. Building from a length keeps zero bytes inside the text.
    // NULL comes back as an empty string.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

std::vector<std::uint8_t> Statement::columnBlob(int column) const {
    auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

// --- Database ---

Database::Database(const std::filesystem::path& path, const Options& options) : path_(path) {
    int flags = options.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= SQLITE_OPEN_NOMUTEX;  // one connection per thread; no need for SQLite's own locking
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before close(), because the message belongs to the connection. SQLite usually
        // hands back a connection even when the open fails, and that has to be closed too.
        std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        throw StorageError(StorageError::Kind::Open, path_, "cannot open database: " + detail);
    }
    sqlite3_extended_result_codes(db_, 1);
    try {
        sqlite3_busy_timeout(db_, options.busyTimeoutMs);
        // Reading the journal mode touches the file, so a file that is not a database fails here.
        if (!options.readOnly) exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        close();
        throw;
    }
}

void Database::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

// A worker with its own connection, woken by the commits that fill the log. It copies the whole log back and
// truncates it while holding `writing`, which the owning connection's writes also take: neither waits on
// SQLite's locks, and a write that finds the worker busy can leave its turn for later instead of stalling.
struct Database::Checkpointer {
    std::filesystem::path path;
    int walPages;
    std::mutex writing;
    std::atomic<bool> copying{
        false};  // the worker wants `writing` or has it: writes that need not wait yield
    std::mutex mutex;
    std::condition_variable wake;
    // One flag and no queue: several requests made during a copy add up to a single further pass.
    // `stopping` is looked at first, so a request not yet started is dropped at shutdown.
    bool wanted = false, stopping = false;
    std::thread worker;

    Checkpointer(std::filesystem::path p, int pages) : path(std::move(p)), walPages(pages) {
        worker = std::thread([this] { run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        worker.join();
    }
    void request() {
        {
            std::lock_guard lock(mutex);
            wanted = true;
        }
        wake.notify_one();
    }
    void run() {
        sqlite3* db = nullptr;
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return wanted || stopping; });
            if (stopping) break;
            wanted = false;
            lock.unlock();
            if (!db) db = openForCopying(path);
            if (db) {
                std::lock_guard turn(writing);
                // Another program using the file may refuse; the next full log asks again.
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            }
            // Cleared even when the connection could not be opened; otherwise writers that do not
            // wait would yield from then on. The open is tried again at the next request.
            copying = false;
            lock.lock();
        }
        if (db) sqlite3_close_v2(db);
    }
    // A connection learns that the file keeps a log only on its first read; until then a checkpoint does
    // nothing at all, and the log would grow for good.
    static sqlite3* openForCopying(const std::filesystem::path& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK)
            return db;
        sqlite3_close_v2(db);
        return nullptr;
    }
    // On the committing thread: from here its writes yield until the copy is done.
    static int onCommit(void* self, sqlite3*, const char*, int pages) {
        auto* c = static_cast<Checkpointer*>(self);
        // `pages` is the log's length after this commit: with walPages at 1000, a commit leaving
        // 999 pages passes and one leaving 1000 asks for a copy. `copying` goes up before the
        // worker is awake, so the next non-waiting turn already yields.
        if (pages >= c->walPages) {
            c->copying = true;
            c->request();
        }
        return SQLITE_OK;
    }
};

Database::WriteTurn::WriteTurn(Database& db, bool wait) : checkpointer_(db.checkpointer_.get()), held_(true) {
    if (!checkpointer_) return;
    // A non-waiting turn looks at `copying` first, because try_lock alone could keep winning the
    // mutex from a worker that is still waking up. With `wait` the mutex is taken whatever
    // `copying` says.
    if (wait)
        checkpointer_->writing.lock();
    else
        held_ = !checkpointer_->copying && checkpointer_->writing.try_lock();
}

Database::WriteTurn::~WriteTurn() {
    if (checkpointer_ && held_) checkpointer_->writing.unlock();
}

void Database::checkpointInBackground(int walPages) {
    if (checkpointer_) return;
    // The hook gets the Checkpointer's heap address and not the Database's, so it still holds
    // after the Database is moved. A second call returns above and keeps the first walPages.
    checkpointer_ = std::make_unique<Checkpointer>(path_, walPages);
    // Replaces SQLite's own checkpoint-on-commit, which is a hook of the same kind.
    sqlite3_wal_hook(db_, &Checkpointer::onCommit, checkpointer_.get());
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      checkpointer_(std::move(other.checkpointer_)),
      path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        checkpointer_ = std::move(other.checkpointer_);
        path_ = std::move(other.path_);
    }
    return *this;
}

Database::~Database() { close(); }

void Database::close() noexcept {
    // The hook goes first: a statement that outlives this object keeps the connection usable, and
    // its commit would otherwise call into a freed Checkpointer. The reset then joins the worker.
    // A second close() finds both pointers null and does nothing.
    if (db_ && checkpointer_) sqlite3_wal_hook(db_, nullptr, nullptr);
    checkpointer_.reset();
    if (db_) {
        // Statements still alive keep the connection open until they finish (close_v2 defers).
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string detail = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw StorageError(kindOf(rc), path_, std::string("exec (") + sql + "): " + detail);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) fail(db_, path_, rc, "prepare (" + std::string(sql) + ")");
    return Statement(stmt);
}

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

// IMMEDIATE takes the write lock at once, so a Busy error comes here, before anything has changed,
// and not at some later write. The Database must not be moved while the transaction lives, since
// it is held by pointer.
Database::Transaction::Transaction(Database& db) : db_(&db) { db_->exec("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
    // SQLite rolls some failures back by itself, a full disk for one, and a second ROLLBACK would
    // be an error. sqlite3_exec is called directly because exec throws and a destructor must not.
    if (!done_ && db_->inTransaction()) sqlite3_exec(db_->db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit() {
    // If COMMIT throws, done_ stays false and the destructor rolls back.
    db_->exec("COMMIT");
    done_ = true;
}

}  // namespace platform
