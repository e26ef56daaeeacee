// What only the save file can show: the file on disk, what other connections see, files that
// are not ours, open errors, and crashes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/KeyValueStore.h"
#include "engine/store/SqliteStore.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using test::FilesStartingWith;
using test::RawDb;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct Oops : std::runtime_error {
    Oops() : std::runtime_error("oops") {}
};

// Gives each test its own directory and log. Stores are made in the tests themselves, so that a
// test can prepare save.db first, or close a store and open the file again.
class SqliteStoreTest : public ::testing::Test {
protected:
    fs::path SavePath() const { return dir_.path() / "save.db"; }
    const fs::path& Dir() const { return dir_.path(); }

    // The one file moved aside from save.db (its -wal/-shm companions excluded).
    fs::path MovedAside() const {
        fs::path found;
        int count = 0;
        for (const fs::path& p : FilesStartingWith(Dir(), "save.db.corrupt-")) {
            const std::string name = p.filename().string();
            if (name.size() > 4 && (name.ends_with("-wal") || name.ends_with("-shm"))) continue;
            found = p;
            ++count;
        }
        // ASSERT cannot be used in a function that returns a value. On a wrong count the failure
        // is recorded and the caller gets an empty path or the last match.
        EXPECT_EQ(count, 1) << "expected exactly one moved-aside file";
        return found;
    }

    // An error line that names the original path and where it went.
    static bool LogNamesBoth(const Log& log, const fs::path& original, const fs::path& aside) {
        // The closing quote after the original path matters: save.db is also the start of
        // save.db.corrupt-..., so without it a line naming only the new path would pass for one
        // naming both.
        for (const LogEntry& e : log.entries())
            if (e.level == LogLevel::Error && e.text.find(original.string() + "'") != std::string::npos &&
                e.text.find(aside.string()) != std::string::npos)
                return true;
        return false;
    }

    // A store at save.db that works, and keeps working across a reopen.
    void ExpectFreshStoreWorks(SqliteStore& store) {
        EXPECT_TRUE(store.All().empty());
        store.SetInt("money", 42);
        EXPECT_EQ(store.GetInt("money", 0), 42);
        // A second connection reads the file while the store is still open, so this checks what
        // was committed and not just the store's own view.
        RawDb raw(SavePath());
        EXPECT_EQ(raw.Text("PRAGMA application_id"), std::to_string(SqliteStore::kApplicationId));
        EXPECT_EQ(raw.Text("SELECT value FROM kv WHERE key = 'money'"), "42");
    }

    TempDir dir_;
    Log log_;
};

// ---- the file ----------------------------------------------------------------------------

TEST_F(SqliteStoreTest, ValuesPersistAcrossReopen) {
    {
        // The inner scope closes the store, so the values checked below can only come from the
        // file.
        SqliteStore store(SavePath(), log_);
        store.SetInt("money", 1500);
        store.SetInt("tutorial", 3);
        {
            AtomicGroup group(store);
            store.SetInt("wallet", 10);
            store.SetInt("pad", 90);
        }
    }
    SqliteStore store(SavePath(), log_);
    EXPECT_EQ(store.All(), (std::map<std::string, int>{{"money", 1500}, {"pad", 90}, {"tutorial", 3}, {"wallet", 10}}));
    // An ordinary open and reopen must not log anything.
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(SqliteStoreTest, FileHasOurSchemaAndSettings) {
    SqliteStore store(SavePath(), log_);
    store.SetInt("a", 1);
    RawDb raw(SavePath());
    // The id is written out instead of using kApplicationId, so that changing the constant fails
    // here: saves with the old id would then be moved aside as foreign.
    EXPECT_EQ(raw.Text("PRAGMA application_id"), std::to_string(0x49504B53));
    EXPECT_EQ(raw.Text("PRAGMA user_version"), "1");
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
    // SQLite keeps the column list as it was written, so even a change of spacing there fails this
    // check.
    EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_schema WHERE name = 'kv'"),
              "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
}

TEST_F(SqliteStoreTest, CreatesMissingParentDirectories) {
    // Three directory levels are missing, so making only the direct parent would not be enough.
    const fs::path path = Dir() / "deep" / "er" / "idlepark" / "save.db";
    SqliteStore store(path, log_);
    store.SetInt("a", 1);
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(SqliteStoreTest, EmptyFileIsStampedNotMovedAside) {
    // SQLite takes a file of zero bytes for a new, empty database. Nothing in it needs keeping, so
    // the store sets it up in place.
    WriteBytes(SavePath(), "");
    SqliteStore store(SavePath(), log_);
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
    EXPECT_TRUE(log_.entries().empty());
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, DefaultPathFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied before setenv, which may invalidate the pointer getenv returned. After
    // that the pointer only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    // EXPECT lets the test go on and restore the variable even if the path is wrong; returning
    // here would leave the changed value to later tests in this process.
    EXPECT_EQ(SqliteStore::DefaultPath(), fs::path("/somewhere/data/idlepark/save.db"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// ---- what other connections see ----------------------------------------------------------

TEST_F(SqliteStoreTest, WriteOutsideAGroupIsCommittedAtOnce) {
    SqliteStore store(SavePath(), log_);
    store.SetInt("money", 7);
    // Another connection sees only committed data, so it finds the 7 only if SetInt committed
    // without a group.
    RawDb other(SavePath());
    EXPECT_EQ(other.Text("SELECT value FROM kv WHERE key = 'money'"), "7");
}

TEST_F(SqliteStoreTest, GroupIsInvisibleToOthersUntilTheOutermostEnds) {
    SqliteStore store(SavePath(), log_);
    store.SetInt("wallet", 100);
    RawDb other(SavePath());
    const std::string wallet = "SELECT value FROM kv WHERE key = 'wallet'";
    const std::string pad = "SELECT value FROM kv WHERE key = 'pad'";
    {
        AtomicGroup outer(store);
        store.SetInt("wallet", 60);
        {
            AtomicGroup inner(store);
            store.SetInt("pad", 40);
        }
        // The inner group's end is no commit: a crash here must lose both halves.
        EXPECT_EQ(other.Text(wallet), "100");
        // wallet had a committed value, so others still read 100. pad was first written inside the
        // group, so for them it has no row yet.
        EXPECT_EQ(other.Text(pad), "<none>");
    }
    EXPECT_EQ(other.Text(wallet), "60");
    EXPECT_EQ(other.Text(pad), "40");
}

// ---- edited files ------------------------------------------------------------------------

TEST_F(SqliteStoreTest, ValueOutside32BitsReadsAsTheDefault) {
    {
        SqliteStore store(SavePath(), log_);
        // INT_MAX is the largest value that must still be read back, the neighbour of "above"
        // below.
        store.SetInt("max", INT_MAX);
    }
    {
        RawDb raw(SavePath());
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.handle(), "INSERT INTO kv(key, value) VALUES(?1, ?2)", -1, &insert, nullptr),
                  SQLITE_OK);
        // The keys are string literals and outlive the statement, so SQLite may use them without
        // copying. The reset makes the statement ready to run again with new values.
        auto put = [&](const char* key, sqlite3_int64 value) {
            sqlite3_bind_text(insert, 1, key, -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, value);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        };
        // These values show a plain cast to int: 2^32 would become 0, INT_MAX + 1 would wrap to
        // INT_MIN, and INT_MIN - 1 to INT_MAX. Each must give the caller's default instead.
        put("big", sqlite3_int64{1} << 32);
        put("above", sqlite3_int64{INT_MAX} + 1);
        put("below", sqlite3_int64{INT_MIN} - 1);
        // SQLite cannot fully close a connection that still has a prepared statement, so this
        // comes before raw goes out of scope.
        sqlite3_finalize(insert);
        // An INTEGER column in SQLite converts only what it can without loss. 'lots' stays text
        // and 2.5 stays a real, so both really are in the table as non-integers.
        raw.Exec("INSERT INTO kv(key, value) VALUES('text', 'lots'), ('real', 2.5)");
    }
    SqliteStore store(SavePath(), log_);
    for (const char* key : {"big", "above", "below", "text", "real"}) {
        EXPECT_EQ(store.GetInt(key, 11), 11) << key;
        // HasKey must agree with GetInt: a value that cannot be read counts as absent.
        EXPECT_FALSE(store.HasKey(key)) << key;
    }
    EXPECT_EQ(store.GetInt("max", 0), INT_MAX);
    EXPECT_EQ(store.All(), (std::map<std::string, int>{{"max", INT_MAX}}));
    EXPECT_TRUE(log_.Contains("'big' is not a 32-bit integer"));

    store.SetInt("big", 5);  // an edited value is overwritten like any other
    EXPECT_EQ(store.GetInt("big", 0), 5);
}

TEST_F(SqliteStoreTest, SqlInAKeyIsJustAKey) {
    // Pasted into a VALUES('...') statement, this key would end the string and drop the table. It
    // stays plain text only if it is bound as a parameter.
    const std::string key = "x'); DROP TABLE kv;--";
    {
        SqliteStore store(SavePath(), log_);
        store.SetInt(key, 13);
        store.SetInt("other", 1);
        EXPECT_EQ(store.GetInt(key, 0), 13);
    }
    SqliteStore store(SavePath(), log_);
    EXPECT_EQ(store.GetInt(key, 0), 13);
    EXPECT_EQ(store.All(), (std::map<std::string, int>{{"other", 1}, {key, 13}}));
    RawDb raw(SavePath());
    EXPECT_EQ(raw.Text("SELECT count(*) FROM kv"), "2");
    EXPECT_EQ(raw.Text("SELECT key FROM kv WHERE value = 13"), key);
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
}

// ---- files that are not a store ----------------------------------------------------------

TEST_F(SqliteStoreTest, GarbageFileIsMovedAsideWithItsCompanions) {
    // 300 copies of 47 characters make 14,100 bytes without an SQLite header, so the file cannot
    // pass for an empty one.
    std::string garbage;
    for (int i = 0; i < 300; ++i) garbage += "this is not a database, it is a shopping list. ";
    const std::string wal = "garbage wal bytes";
    WriteBytes(SavePath(), garbage);
    WriteBytes(Dir() / "save.db-wal", wal);
    WriteBytes(Dir() / "save.db-shm", "garbage shm bytes");

    SqliteStore store(SavePath(), log_);

    const fs::path aside = MovedAside();
    EXPECT_EQ(ReadBytes(aside), garbage);  // moved, not emptied or deleted
    // The companion takes the moved file's full name plus its suffix, because that is where SQLite
    // looks for a database's WAL.
    EXPECT_EQ(ReadBytes(aside.string() + "-wal"), wal);
    // The -shm moves too, but not byte for byte: it is SQLite's shared-memory index of the
    // -wal, and SQLite rebuilds it from the -wal as soon as the file is opened at all.
    EXPECT_TRUE(fs::exists(aside.string() + "-shm"));
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside)) << (log_.entries().empty() ? "" : log_.entries()[0].text);
    const std::string name = aside.filename().string();
    ASSERT_EQ(name.size(), std::string("save.db.corrupt-YYYYmmdd-HHMMSS").size()) << name;
    // "save.db.corrupt-" has 16 characters and the date fills positions 16 to 23, so the dash
    // before the time is at 24. The exact length above also rules out a counter at the end.
    EXPECT_EQ(name[24], '-');
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, AnotherAppsDatabaseIsMovedAsideUntouched) {
    {
        RawDb other(SavePath());
        other.Exec("PRAGMA journal_mode=WAL");
        other.Exec("PRAGMA application_id = 305419896");  // 0x12345678
        other.Exec("CREATE TABLE scores(name TEXT, points INTEGER)");
        other.Exec("INSERT INTO scores VALUES('ada', 99)");
        other.KeepWalOnClose();  // their last commit stays in their -wal
    }
    ASSERT_TRUE(fs::exists(Dir() / "save.db-wal"));
    // Guards the setup: with an empty -wal, the test could not show that the last commit survives
    // the move.
    ASSERT_GT(fs::file_size(Dir() / "save.db-wal"), 0u);
    // Read before the store touches the file. SQLite normally checkpoints and deletes the WAL when
    // the last connection closes, so merely looking into a foreign database could change it.
    const std::string walBytes = ReadBytes(Dir() / "save.db-wal");

    SqliteStore store(SavePath(), log_);

    const fs::path aside = MovedAside();
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside));
    EXPECT_TRUE(log_.Contains("0x12345678"));
    EXPECT_EQ(ReadBytes(aside.string() + "-wal"), walBytes);  // their WAL was not checkpointed away
    {
        // This follows the byte comparison because opening and closing the moved database may
        // itself checkpoint its WAL.
        RawDb moved(aside);
        EXPECT_EQ(moved.Text("SELECT points FROM scores WHERE name = 'ada'"), "99");
        EXPECT_EQ(moved.Text("PRAGMA application_id"), "305419896");
    }
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, UnstampedDatabaseWithTablesIsMovedAside) {
    {
        // The application id is left at SQLite's default of 0, and only that missing stamp sets
        // this file apart from a real save. An empty file has no stamp either, but it holds no
        // tables that could be someone's data.
        RawDb other(SavePath());
        other.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");  // even our shape
        other.Exec("INSERT INTO kv VALUES('theirs', 1)");
    }
    SqliteStore store(SavePath(), log_);
    const fs::path aside = MovedAside();
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside));
    EXPECT_EQ(RawDb(aside).Text("SELECT value FROM kv WHERE key = 'theirs'"), "1");
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, WrongSchemaIsMovedAside) {
    {
        RawDb other(SavePath());
        // The id and the version are right, so the file passes for ours until the columns are
        // compared: value is TEXT here instead of INTEGER NOT NULL.
        other.Exec("PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId));
        other.Exec("PRAGMA user_version = 1");
        other.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT)");
    }
    SqliteStore store(SavePath(), log_);
    const fs::path aside = MovedAside();
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside));
    EXPECT_TRUE(log_.Contains("columns"));
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, WrongSchemaVersionIsMovedAside) {
    {
        RawDb other(SavePath());
        other.Exec("PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId));
        // Only the version is wrong. A save with another schema version is neither converted nor
        // used, but moved aside like a foreign file.
        other.Exec("PRAGMA user_version = 7");
        other.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    }
    SqliteStore store(SavePath(), log_);
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), MovedAside()));
    EXPECT_TRUE(log_.Contains("schema version 7"));
}

TEST_F(SqliteStoreTest, FailedQuickCheckIsMovedAside) {
    {
        SqliteStore store(SavePath(), log_);
        // One group makes the 3000 writes a single transaction. It is declared after the store and
        // so destroyed first: the group commits, then the store closes.
        AtomicGroup group(store);
        for (int i = 0; i < 3000; ++i) store.SetInt("key." + std::to_string(i), i);
    }  // closing checkpoints everything into save.db
    // If a WAL were left, SQLite could read good pages from it and hide the damage done to save.db
    // below.
    ASSERT_FALSE(fs::exists(Dir() / "save.db-wal"));
    std::string bytes = ReadBytes(SavePath());
    // The damage goes to bytes 4096 to 4159, so the file must be well beyond its first page.
    ASSERT_GT(bytes.size(), 3u * 4096u);
    // Scribble over the b-tree page header of page 2 (the kv table's root); the file header
    // on page 1 stays intact, so only the integrity check can tell.
    for (size_t i = 4096; i < 4096 + 64; ++i) bytes[i] = static_cast<char>(0xA5);
    WriteBytes(SavePath(), bytes);

    SqliteStore store(SavePath(), log_);
    const fs::path aside = MovedAside();
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside));
    // The damaged file must arrive byte for byte: checking it may not try to repair it.
    EXPECT_EQ(ReadBytes(aside), bytes);
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, MovedAsideNameGetsACounterWhenTaken) {
    // Occupy every name the next few seconds could give, so the store must count.
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> occupied;
    // Seven names, from one second before now to five seconds after. The store has to open within
    // that span to meet a name that is taken.
    for (int delta = -1; delta <= 5; ++delta) {
        const std::time_t t = now + delta;
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        occupied.push_back(Dir() / ("save.db.corrupt-" + std::string(stamp)));
        WriteBytes(occupied.back(), "earlier corrupt save " + std::to_string(delta));
    }
    // 2000 letters are not a database, so the store has to move the file and needs a free name for
    // it.
    WriteBytes(SavePath(), std::string(2000, 'x'));
    SqliteStore store(SavePath(), log_);

    // The first file was written for delta -1, so index i belongs to delta i - 1. Each earlier
    // save must still have its own text, which shows that none was overwritten.
    for (size_t i = 0; i < occupied.size(); ++i)
        EXPECT_EQ(ReadBytes(occupied[i]), "earlier corrupt save " + std::to_string(static_cast<int>(i) - 1));
    fs::path aside;
    // A plain stamp ends in six digits of time, so a name ending in "-1" can only be one with a
    // counter.
    for (const fs::path& p : FilesStartingWith(Dir(), "save.db.corrupt-"))
        if (p.filename().string().ends_with("-1")) aside = p;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadBytes(aside), std::string(2000, 'x'));
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside));
}

// ---- paths that cannot be a store at all -------------------------------------------------

// The runtime_error the constructor throws, or "" when it does not throw.
std::string OpenError(const fs::path& path, Log& log) {
    // std::filesystem's own exception is a runtime_error too, so a failure to create directories
    // is also returned here.
    try {
        SqliteStore store(path, log);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST_F(SqliteStoreTest, DirectoryInTheWayThrowsNamingThePath) {
    fs::create_directory(SavePath());
    // A path that cannot be opened is an error for the caller, not a corrupt save: moving it aside
    // would rename a directory that may hold anything.
    const std::string error = OpenError(SavePath(), log_);
    EXPECT_NE(error.find(SavePath().string()), std::string::npos) << error;
    EXPECT_NE(error.find("unable to open database file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(SavePath()));  // nothing was moved or removed
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
}

TEST_F(SqliteStoreTest, FileInPlaceOfTheParentDirectoryThrows) {
    // The parent of save.db is a regular file here, so neither the directory nor the database can
    // be created.
    WriteBytes(Dir() / "blocker", "a file, not a folder");
    const fs::path path = Dir() / "blocker" / "save.db";
    const std::string error = OpenError(path, log_);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(Dir() / "blocker"), "a file, not a folder");
}

TEST_F(SqliteStoreTest, NoPermissionThrows) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    const fs::path locked = Dir() / "locked";
    fs::create_directory(locked);
    // Without write permission the directory can be listed and entered, but no file can be created
    // in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string error = OpenError(locked / "save.db", log_);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_NE(error.find((locked / "save.db").string()), std::string::npos) << error;
}

TEST_F(SqliteStoreTest, ReadOnlyFileThrows) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    { SqliteStore store(SavePath(), log_); }
    // The store above has closed, leaving a valid save that can now only be read.
    fs::permissions(SavePath(), fs::perms::owner_read);
    const std::string error = OpenError(SavePath(), log_);
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    // The directory is still writable, so a rename would have worked. A good save must stay where
    // it is even though it cannot be written.
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
}

// ---- failures while running --------------------------------------------------------------

TEST_F(SqliteStoreTest, GroupThatCannotTakeTheWriteLockSavesNothing) {
    SqliteStore store(SavePath(), log_, std::chrono::milliseconds(20));
    store.SetInt("wallet", 100);
    {
        RawDb other(SavePath());
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
        // block nobody yet.
        other.Exec("BEGIN IMMEDIATE");  // a second copy of the game, say
        AtomicGroup group(store);       // cannot take the write lock
        other.Exec("ROLLBACK");         // free again before the group writes: with no
        store.SetInt("wallet", 70);     // transaction open, these must not autocommit
        store.SetInt("pad", 30);        // one by one
    }
    {
        RawDb other(SavePath());
        other.Exec("BEGIN IMMEDIATE");
        store.SetInt("single", 1);  // a lone write fails the same way, and is only logged
        other.Exec("ROLLBACK");
    }
    // SetInt returns nothing and does not throw here, so lost writes show only in what is read
    // back and in the log. wallet keeps its 100 and the other two keys never appear.
    EXPECT_EQ(store.GetInt("wallet", 0), 100);
    EXPECT_FALSE(store.HasKey("pad"));
    EXPECT_FALSE(store.HasKey("single"));
    EXPECT_TRUE(log_.Contains("BEGIN IMMEDIATE failed"));
    EXPECT_TRUE(log_.Contains(SavePath().string()));

    // Writing resumes on the same store without reopening it, and the log has to report the
    // recovery as well as the failure.
    store.SetInt("wallet", 50);
    {
        AtomicGroup group(store);
        store.SetInt("pad", 50);
    }
    EXPECT_TRUE(log_.Contains("saving works again"));
    // A separate connection confirms that the recovered writes reached the file.
    RawDb check(SavePath());
    EXPECT_EQ(check.Text("SELECT value FROM kv WHERE key = 'wallet'"), "50");
    EXPECT_EQ(check.Text("SELECT value FROM kv WHERE key = 'pad'"), "50");
}

// ---- crashes -----------------------------------------------------------------------------

// Runs body in a child process that ends however body ends it; returns the wait status.
template <typename Body>
int InChild(Body body) {
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child must not return into the test: it would run the rest of it and destroy its
        // copy of the fixture along with the parent's directory. _exit skips destructors and exit
        // handlers, and codes 3 and 4 tell a body that threw from one that returned.
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(4);  // body should not return
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status, to be read with WIFEXITED, WIFSIGNALED and the like, not an
    // exit code.
    return status;
}

// The store is closed on return, before the test forks. An open SQLite connection must not be
// carried into a child process, so the child opens its own.
void WriteStartingValues(const fs::path& path) {
    Log log;
    SqliteStore store(path, log);
    store.SetInt("wallet", 100);
    store.SetInt("pad", 0);
}

TEST_F(SqliteStoreTest, ExitInTheMiddleOfAGroupLeavesTheFileAsItWas) {
    WriteStartingValues(SavePath());
    const int status = InChild([&] {
        Log log;
        SqliteStore store(SavePath(), log);
        store.SetInt("before", 1);  // committed before the group: must survive
        AtomicGroup group(store);
        store.SetInt("wallet", 70);
        store.SetInt("pad", 30);
        ::_exit(0);  // no destructor runs: the group is neither committed nor rolled back
    });
    // Only the _exit(0) at the end of the body gives 0, so the child did get through both writes
    // of the group.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    SqliteStore store(SavePath(), log_);
    // The lone write survives, and wallet and pad keep 100 and 0 together. A mix such as 70 and 0
    // would mean that half of the group was saved.
    EXPECT_EQ(store.All(), (std::map<std::string, int>{{"before", 1}, {"pad", 0}, {"wallet", 100}}));
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
}

TEST_F(SqliteStoreTest, KillInTheMiddleOfALargeGroupLeavesTheFileAsItWas) {
    WriteStartingValues(SavePath());
    const int status = InChild([&] {
        Log log;
        SqliteStore store(SavePath(), log);
        AtomicGroup group(store);
        store.SetInt("wallet", 70);
        // Enough to overflow SQLite's page cache, so uncommitted pages really reach the -wal
        // file before the kill; recovery must still ignore them.
        for (int i = 0; i < 150000; ++i) store.SetInt("bulk." + std::to_string(i), i);
        store.SetInt("pad", 30);
        ::raise(SIGKILL);
    });
    // Death by SIGKILL shows that the child reached the end of the group; an exception or an early
    // return would have been an ordinary exit.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Checked before the store is opened, since opening and closing the database may reset or
    // remove the WAL.
    ASSERT_GT(fs::file_size(Dir() / "save.db-wal"), 1'000'000u) << "the group never spilled into the WAL";

    SqliteStore store(SavePath(), log_);
    EXPECT_EQ(store.All(), (std::map<std::string, int>{{"pad", 0}, {"wallet", 100}}));
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
    // Uncommitted pages left in the WAL are a normal result of a crash, so recovery must neither
    // log an error nor treat the file as corrupt.
    EXPECT_TRUE(log_.entries().empty());
    // The dead child's lock is gone with its process, so the recovered store must accept writes
    // too.
    store.SetInt("after", 1);
    EXPECT_EQ(store.GetInt("after", 0), 1);
}

}  // namespace
}  // namespace eng
