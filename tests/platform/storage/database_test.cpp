/*
 * Checks the SQLite wrapper against real files in a temporary directory: typed binding and
 * reading, transactions that commit or roll back, and errors sorted by kind. Each test opens its
 * own database, so no state passes between them.
 */
#include "platform/storage/database.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/engine_fixture.h"

using platform::Database;
using platform::StorageError;

namespace {

// Runs the function and returns the kind of the StorageError it throws. Any other exception passes
// through to the test framework. When nothing is thrown the failure is recorded first, and the
// value returned after it is just a filler.
template <typename Fn>
StorageError::Kind errorKind(Fn&& fn) {
    try {
        fn();
    } catch (const StorageError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no StorageError thrown";
    return StorageError::Kind::Sql;
}

}  // namespace

TEST(Database, BindsValuesAndReadsThemBackTyped) {
    testing_support::TempDir dir;
    Database db(dir.path() / "a.db");
    db.exec("CREATE TABLE t (k TEXT PRIMARY KEY, i INTEGER, f REAL, b BLOB)");
    // A value that would break string-built SQL goes through binding untouched.
    const std::string nasty = "x'); DROP TABLE t; --";
    // 1 << 40 does not fit in 32 bits, and the blob begins with a zero byte. Its length is given
    // explicitly, since a plain C string would end at that byte and arrive empty.
    db.run("INSERT INTO t VALUES (?1, ?2, ?3, ?4)", nasty, std::int64_t{1} << 40, 2.5, std::string("\0z", 2));
    auto q = db.prepare("SELECT k, i, f, b FROM t WHERE k = ?1");
    // Parameters count from 1, while the columns read below count from 0.
    q.bind(1, nasty);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.columnText(0), nasty);
    EXPECT_EQ(q.columnInt(1), std::int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(q.columnFloat(2), 2.5);
    EXPECT_EQ(q.columnText(3), std::string("\0z", 2));
    EXPECT_FALSE(q.step());

    // Opening the database has already switched it to write-ahead logging; the test does not ask
    // for it.
    auto mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), "wal");
}

TEST(Database, TransactionRollsBackOnExceptionAndCommitsOtherwise) {
    testing_support::TempDir dir;
    Database db(dir.path() / "a.db");
    db.exec("CREATE TABLE t (v INTEGER UNIQUE)");
    // The exception must reach the caller unchanged after the insert of 1 has been undone.
    EXPECT_THROW(db.transaction([&] {
        db.run("INSERT INTO t VALUES (?1)", 1);
        throw std::runtime_error("abandon");
    }),
                 std::runtime_error);
    EXPECT_FALSE(db.inTransaction());
    db.transaction([&] { db.run("INSERT INTO t VALUES (?1)", 2); });
    auto count = db.prepare("SELECT count(*), max(v) FROM t");
    ASSERT_TRUE(count.step());
    // One row with the value 2 remains. Had the rollback failed, the count would be 2.
    EXPECT_EQ(count.columnInt(0), 1);
    EXPECT_EQ(count.columnInt(1), 2);
}

TEST(Database, ErrorsAreTypedAndNameTheFile) {
    testing_support::TempDir dir;
    Database db(dir.path() / "a.db");
    db.exec("CREATE TABLE t (v INTEGER UNIQUE)");
    db.run("INSERT INTO t VALUES (?1)", 1);
    EXPECT_EQ(errorKind([&] { db.run("INSERT INTO t VALUES (?1)", 1); }), StorageError::Kind::Constraint);
    EXPECT_EQ(errorKind([&] { db.prepare("SELEKT 1"); }), StorageError::Kind::Sql);
    // The statement has one parameter, so index 3 is out of range.
    EXPECT_EQ(errorKind([&] { db.prepare("SELECT ?1").bind(3, 1); }), StorageError::Kind::Sql);

    // 4096 bytes without the SQLite header. The damage is found by the constructor, before any
    // query is made.
    std::ofstream(dir.path() / "junk.db") << std::string(4096, 'j');
    EXPECT_EQ(errorKind([&] { Database junk(dir.path() / "junk.db"); }), StorageError::Kind::Corrupt);
    // Missing parent folders are not created, so opening fails.
    EXPECT_EQ(errorKind([&] { Database missing(dir.path() / "no" / "such" / "dir.db"); }),
              StorageError::Kind::Open);
    try {
        Database junk(dir.path() / "junk.db");
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("junk.db"), std::string::npos) << e.what();
    }
}
