#include "platform/storage/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/storage/data_directory.h"
#include "tests/support/engine_fixture.h"

using platform::Database;
using platform::Preferences;

namespace {

// Runs `body` in a forked child that leaves with _exit, never through the test framework's teardown.
template <class Fn>
pid_t forkChild(Fn&& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body();
        } catch (...) {
        }
        _exit(rc);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int rowCount(const std::filesystem::path& file) {
    Database db(file);
    auto q = db.prepare("SELECT count(*) FROM prefs");
    q.step();
    return static_cast<int>(q.columnInt(0));
}

}  // namespace

class PreferencesTest : public testing_support::EngineTest {
  protected:
    std::filesystem::path file() const { return dataDir() / "prefs.db"; }
};

TEST_F(PreferencesTest, DefaultsKindsAndConversions) {
    Preferences p(file());
    EXPECT_EQ(p.getInt("absent", 7), 7);
    EXPECT_EQ(p.getString("absent", "d"), "d");
    EXPECT_FALSE(p.hasKey("absent"));

    p.setInt("money", 1500);
    p.setFloat("volume", 0.75f);
    p.setFloat("big", 1e12f);
    p.setString("name", "Ada");
    p.setString("numeric", " 42.6 ");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    for (const Case& c : {Case{"money", 1500, 1500.0f, "1500"}, Case{"volume", 1, 0.75f, "0.75"},
                          Case{"big", 2147483647, 1e12f, "1e+12"}, Case{"name", -1, -1.0f, "Ada"},
                          Case{"numeric", 43, 42.6f, " 42.6 "}}) {
        EXPECT_EQ(p.getInt(c.key, -1), c.asInt) << c.key;
        EXPECT_FLOAT_EQ(p.getFloat(c.key, -1), c.asFloat) << c.key;
        EXPECT_EQ(p.getString(c.key, "?"), c.asString) << c.key;
    }
    EXPECT_EQ(p.kind("volume"), platform::PrefKind::Float);
    // Text from a script keeps the key's kind when it fits, else infers one.
    p.setFromText("volume", "1");
    p.setFromText("name", "7");
    p.setFromText("fresh", "12");
    p.setFromText("ratio", "0.5");
    p.setFromText("money", "2.5");  // no longer a whole number
    EXPECT_EQ(p.kind("volume"), platform::PrefKind::Float);
    EXPECT_EQ(p.kind("name"), platform::PrefKind::String);
    EXPECT_EQ(p.kind("fresh"), platform::PrefKind::Int);
    EXPECT_EQ(p.kind("ratio"), platform::PrefKind::Float);
    EXPECT_EQ(p.kind("money"), platform::PrefKind::Float);
    for (const char* k : {"fresh", "ratio"}) p.deleteKey(k);
    p.setString("name", "Ada");
    p.setFloat("volume", 0.75f);
    p.setString("money", "lots");  // a new kind replaces the old one
    EXPECT_EQ(p.kind("money"), platform::PrefKind::String);
    p.flush();

    Preferences again(file());
    EXPECT_EQ(again.kind("money"), platform::PrefKind::String);
    EXPECT_EQ(again.getString("money"), "lots");
    EXPECT_FLOAT_EQ(again.getFloat("volume"), 0.75f);
    EXPECT_EQ(again.keys(), (std::vector<std::string>{"big", "money", "name", "numeric", "volume"}));
}

TEST_F(PreferencesTest, FlushWritesOnlyChangesAndNothingWhenClean) {
    Preferences p(file());
    for (int i = 0; i < 5; ++i) p.setInt("k" + std::to_string(i), i);
    p.flush();
    EXPECT_FALSE(p.dirty());

    // A clean flush must not even start a transaction: with another connection holding the write lock, a
    // flush that began one would wait out the busy timeout and fail.
    {
        Database locker(file());
        locker.exec("BEGIN IMMEDIATE");
        p.flush();
        p.setInt("k1", 1);  // the same value is no change
        EXPECT_FALSE(p.dirty());
        p.flush();
        locker.exec("ROLLBACK");
    }

    // Changes, deletions and a clear all land in the file, and only through flush.
    p.setInt("k1", 10);
    p.deleteKey("k2");
    EXPECT_TRUE(p.dirty());
    EXPECT_EQ(rowCount(file()), 5);
    p.flush();
    {
        Preferences other(file());
        EXPECT_EQ(other.getInt("k1"), 10);
        EXPECT_FALSE(other.hasKey("k2"));
        EXPECT_EQ(other.getInt("k4"), 4);
    }
    p.deleteAll();
    p.setString("after", "x");
    p.flush();
    Preferences other(file());
    EXPECT_EQ(other.keys(), std::vector<std::string>{"after"});
}

TEST_F(PreferencesTest, ProcessStoreFollowsTheDataDirectory) {
    platform::prefs().setInt("here", 1);
    EXPECT_EQ(platform::prefs().path(), dataDir() / "marrowvale" / "prefs.db");

    testing_support::TempDir other;
    platform::setDataDirectory(other.path());
    EXPECT_FALSE(platform::prefs().hasKey("here"));  // a fresh store in the new directory...
    platform::setDataDirectory({});
    EXPECT_EQ(Preferences(dataDir() / "marrowvale" / "prefs.db").getInt("here"),
              1);  // ...the old one was flushed
}

TEST_F(PreferencesTest, SecondProcessSeesFlushedValues) {
    pid_t writer = forkChild([&] {
        Preferences p(file());
        p.setInt("money", 500);
        p.setString("car", "red");
        p.flush();
        return 0;
    });
    ASSERT_EQ(waitExit(writer), 0);
    {
        Preferences p(file());
        EXPECT_EQ(p.getInt("money"), 500);
        EXPECT_EQ(p.getString("car"), "red");
        p.setInt("money", 400);
        p.flush();
    }
    pid_t reader = forkChild([&] { return Preferences(file()).getInt("money") == 400 ? 0 : 3; });
    EXPECT_EQ(waitExit(reader), 0);
}

TEST_F(PreferencesTest, KillDuringFlushLoopKeepsTheLastCompletedFlush) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = forkChild([&] {
        close(pipeFds[0]);
        Preferences p(file());
        for (int n = 1;; ++n) {
            // Three keys per flush: a torn flush would show them disagreeing.
            p.setInt("a", n);
            p.setFloat("b", static_cast<float>(n));
            p.setString("c", std::to_string(n));
            p.flush();
            if (write(pipeFds[1], &n, sizeof n) != sizeof n) return 2;
        }
    });
    close(pipeFds[1]);
    int last = 0;
    while (last < 200) ASSERT_EQ(read(pipeFds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    Preferences p(file());
    int a = p.getInt("a");
    EXPECT_GE(a, last);  // the child may have finished one or more flushes after its last report
    EXPECT_FLOAT_EQ(p.getFloat("b"), static_cast<float>(a));
    EXPECT_EQ(p.getString("c"), std::to_string(a));
}

TEST_F(PreferencesTest, KillRightAfterFlushKeepsIt) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = forkChild([&] {
        Preferences p(file());
        p.setInt("money", 1234);
        p.flush();
        p.setInt("money", 9999);  // never flushed: must not appear
        char done = 1;
        if (write(pipeFds[1], &done, 1) != 1) return 2;
        pause();
        return 0;
    });
    char done = 0;
    ASSERT_EQ(read(pipeFds[0], &done, 1), 1);
    kill(child, SIGKILL);
    waitExit(child);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(Preferences(file()).getInt("money"), 1234);
}

TEST_F(PreferencesTest, CorruptStoreIsMovedAsideAndStartsEmpty) {
    for (bool otherSchema : {false, true}) {
        SCOPED_TRACE(otherSchema ? "a store of another schema" : "damaged bytes");
        std::filesystem::remove(file().string() + ".corrupt");
        if (otherSchema) {
            std::filesystem::remove(file());
            Database(file()).exec("CREATE TABLE prefs (name TEXT, number INTEGER)");
        } else {
            std::ofstream(file(), std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
        }
        engine().log().clear();
        Preferences p(file());
        EXPECT_TRUE(p.keys().empty());
        p.setInt("x", 1);
        p.flush();
        EXPECT_TRUE(std::filesystem::exists(file().string() + ".corrupt"));
        EXPECT_TRUE(engine().log().contains("moved it to"));
        EXPECT_EQ(Preferences(file()).getInt("x"), 1);
        EXPECT_EQ(p.problem(), "");
    }
}

// Another program holding the store's lock fails a flush at once (not after a busy wait of seconds), the
// flushes right after it do not try again, and the changes go once the lock is free.
TEST_F(PreferencesTest, LockedStoreFailsFastAndCatchesUpLater) {
    Preferences p(file());
    p.setInt("money", 5);
    p.flush();
    auto other = std::make_unique<Database>(file());
    auto lock = std::make_unique<Database::Transaction>(*other);
    other->run("INSERT INTO prefs (key, kind, value) VALUES ('held', 'int', 1)");
    p.setInt("money", 6);
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(p.flush(), platform::StorageError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_NE(p.problem().find("another program is holding the save file"), std::string::npos) << p.problem();
    EXPECT_NO_THROW(p.flush());  // within the retry delay: not tried
    EXPECT_TRUE(p.dirty());
    lock->commit();
    lock.reset();
    other.reset();
    std::this_thread::sleep_for(Preferences::kRetryDelay + std::chrono::milliseconds(50));
    p.flush();
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(p.problem(), "");
    EXPECT_EQ(Preferences(file()).getInt("money"), 6);
}

// The log is copied back by a worker and starts over, so it stays small however long the game plays, and
// every change still reaches the store (a flush that meets the copy leaves its changes for the next).
TEST_F(PreferencesTest, LogIsCopiedBackOffTheFrameAndStaysBounded) {
    Preferences p(file());
    const std::filesystem::path wal = file().string() + "-wal";
    std::uintmax_t largest = 0;
    for (int i = 1; i <= 20000; ++i) {
        p.setInt("money", i);
        p.setString("name", std::to_string(i));
        p.flush();
        largest = std::max(largest, std::filesystem::file_size(wal));
    }
    for (int tries = 0; p.dirty() && tries < 1000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p.flush();
    }
    EXPECT_FALSE(p.dirty());
    EXPECT_LT(largest, 8u << 20) << "copied back every ~1000 pages, it stays near 4 MB";
    Preferences again(file());
    EXPECT_EQ(again.getInt("money"), 20000);
    EXPECT_EQ(again.getString("name"), "20000");
}

// A store that cannot be written keeps the game's values in memory for the run and says why; so does the
// process store when the data folder itself is unusable.
TEST_F(PreferencesTest, UnusableStoreOrFolderKeepsValuesInMemoryAndSaysWhy) {
    std::filesystem::create_directories(file());  // a folder where the store should be
    Preferences p(file());
    EXPECT_NE(p.problem().find("the save folder cannot be used"), std::string::npos) << p.problem();
    p.setInt("money", 800);
    EXPECT_NO_THROW(p.flush());
    EXPECT_EQ(p.getInt("money"), 800);

    testing_support::TempDir scratch;
    const auto notAFolder = scratch.path() / "file";
    std::ofstream(notAFolder) << "x";
    platform::setDataDirectory(notAFolder);
    Preferences& store = platform::prefs();
    EXPECT_NE(store.problem().find("the save folder cannot be used"), std::string::npos) << store.problem();
    store.setInt("gem", 3);
    EXPECT_NO_THROW(store.flush());
    EXPECT_EQ(platform::prefs().getInt("gem"), 3);
    platform::setDataDirectory({});
    EXPECT_EQ(platform::prefs().problem(), "");
}

TEST_F(PreferencesTest, DataDirectoryResolvesOverrideThenXdgThenHomeAndIsCreated) {
    testing_support::TempDir home;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);

    EXPECT_EQ(platform::dataDirectory(), dataDir() / "marrowvale");
    EXPECT_TRUE(std::filesystem::is_directory(dataDir() / "marrowvale"));
    // A relative base directory is invalid, as if unset.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(platform::dataDirectory(), home.path() / ".local" / "share" / "marrowvale");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".local" / "share" / "marrowvale"));
    platform::setDataDirectory(home.path() / "chosen");
    EXPECT_EQ(platform::dataDirectory(), home.path() / "chosen");
    platform::setDataDirectory({});

    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_DATA_HOME", dataDir().c_str(), 1);
}
