// A small RAII wrapper over SQLite: one connection, prepared statements with bound parameters, transactions.
// Values never enter SQL text; every failure is a StorageError naming the database file and what went wrong.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class StorageError : public std::runtime_error {
  public:
    enum class Kind {
        Open,        // the file could not be opened or created
        Busy,        // another connection held the lock past the busy timeout
        Constraint,  // a constraint (unique, not null, ...) refused the change
        Corrupt,     // the file is not a database, or is damaged
        Io,          // the disk failed, is full, or is read-only
        Sql,         // the statement itself is wrong (syntax, missing table, bad bind index, ...)
        Format,      // a record file's content is not what its reader expects
        Type,        // a record file holds another type than asked for
        Truncated,   // a record file ends early
        Checksum,    // a record file's checksum does not match its content
    };

    StorageError(Kind kind, std::filesystem::path path, const std::string& message);

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    Kind kind_;
    std::filesystem::path path_;
};

const char* storageErrorKindName(StorageError::Kind kind);

// Column types as SQLite reports them for the current row.
enum class ColumnType { Integer, Float, Text, Blob, Null };

class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are 1-based, as in SQL's "?1"; named ones (":name") are found with parameterIndex.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bindBlob(int index, const void* data, std::size_t size);
    Statement& bindNull(int index);
    int parameterIndex(const char* name) const;

    // Binds every argument in order from index 1.
    template <typename... Args>
    Statement& bindAll(const Args&... args) {
        int i = 1;
        (bind(i++, args), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows to completion, then resets it for reuse.
    void run();
    // Ready to run again; bindings stay unless cleared.
    void reset();
    void clearBindings();

    int columnCount() const;
    ColumnType columnType(int column) const;
    std::int64_t columnInt(int column) const;
    double columnFloat(int column) const;
    std::string columnText(int column) const;
    std::vector<std::uint8_t> columnBlob(int column) const;
    bool columnIsNull(int column) const { return columnType(column) == ColumnType::Null; }

  private:
    friend class Database;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    void check(int rc, const char* what) const;

    sqlite3_stmt* stmt_;
};

class Database {
    struct Checkpointer;

  public:
    struct Options {
        int busyTimeoutMs = 2000;
        bool readOnly = false;
    };

    // Opens (creating if needed) a database file in WAL mode with synchronous=NORMAL: a commit survives the
    // process being killed; a power loss may drop the last commits but never corrupts the file.
    explicit Database(const std::filesystem::path& path) : Database(path, Options{}) {}
    Database(const std::filesystem::path& path, const Options& options);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs SQL without parameters (schema, pragmas). Values must go through prepare + bind instead.
    void exec(const char* sql);
    Statement prepare(std::string_view sql);

    // Shortcut: prepares, binds the arguments and runs a statement that returns no rows.
    template <typename... Args>
    void run(std::string_view sql, const Args&... args) {
        Statement s = prepare(sql);
        s.bindAll(args...);
        s.run();
    }

    // Runs fn inside BEGIN IMMEDIATE ... COMMIT; an exception rolls back and propagates.
    template <typename Fn>
    void transaction(Fn&& fn) {
        Transaction t(*this);
        fn();
        t.commit();
    }

    // RAII transaction: rolls back unless committed.
    class Transaction {
      public:
        explicit Transaction(Database& db);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        void commit();

      private:
        Database* db_;
        bool done_ = false;
    };

    // How long a statement waits for another connection's lock before failing with Busy.
    void setBusyTimeout(int ms);
    // Copies the log back into the database (and empties it) on a worker thread with its own connection,
    // whenever a commit leaves `walPages` pages or more in it, instead of inside the commit that fills it
    // (SQLite's default): for connections that commit on a frame's time, where that copy shows as a frame of
    // several ms. The worker and this connection's writes take turns through WriteTurn.
    void checkpointInBackground(int walPages = 1000);

    // This connection's turn to write: holds the background checkpoint off while it lasts. `wait` false does
    // not wait out a checkpoint in progress; held() then says whether the turn was had (always, without a
    // background checkpoint).
    class WriteTurn {
      public:
        WriteTurn(Database& db, bool wait);
        ~WriteTurn();
        WriteTurn(const WriteTurn&) = delete;
        WriteTurn& operator=(const WriteTurn&) = delete;
        bool held() const { return held_; }

      private:
        Checkpointer* checkpointer_;
        bool held_;
    };
    bool inTransaction() const;
    std::int64_t lastInsertRowId() const;
    int changes() const;
    const std::filesystem::path& path() const { return path_; }
    sqlite3* handle() const { return db_; }

  private:
    void close() noexcept;

    sqlite3* db_ = nullptr;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::filesystem::path path_;
};

}  // namespace platform
