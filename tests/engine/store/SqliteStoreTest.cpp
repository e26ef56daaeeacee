// What only the save file can show: the file on disk, what other connections see, files that
// are not ours, open errors, and crashes.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/KeyValueStore.h"
#include "engine/store/SqliteStore.h"
#include "tests/common/FailingVfs.h"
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

// A clock stamp written every second must not cost a commit of its own: it waits in memory
// (readers see it) and goes to the disk in the next commit, in the same transaction.
TEST_F(SqliteStoreTest, AValueForTheNextCommitWaitsForIt) {
    SqliteStore store(SavePath(), log_);
    store.SetInt("lastSeen", 1);
    store.SetIntWithNextCommit("lastSeen", 2);
    EXPECT_EQ(store.GetInt("lastSeen", 0), 2);
    RawDb raw(SavePath());
    EXPECT_EQ(raw.Text("SELECT value FROM kv WHERE key = 'lastSeen'"), "1");
    store.SetInt("money", 5);
    EXPECT_EQ(raw.Text("SELECT value FROM kv WHERE key = 'lastSeen'"), "2");
    {
        AtomicGroup group(store);
        store.SetIntWithNextCommit("lastSeen", 3);
        store.SetInt("money", 6);
    }
    EXPECT_EQ(raw.Text("SELECT value FROM kv WHERE key = 'lastSeen'"), "3");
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

// The StoreRefused the constructor throws, or "" when it opens.
std::string RefusedError(const fs::path& path, Log& log) {
    try {
        SqliteStore store(path, log);
    } catch (const StoreRefused& e) {
        return e.what();
    }
    return "";
}

// A file that says it is ours in the header SQLite itself would read, with garbage after it: a
// save damaged past SQLite's reading (a bad page size), not someone else's file.
std::string DamagedSaveBytes() {
    std::string bytes(4096, static_cast<char>(0xA5));
    const char magic[] = "SQLite format 3";
    std::copy(magic, magic + sizeof magic, bytes.begin());
    const std::uint32_t id = static_cast<std::uint32_t>(SqliteStore::kApplicationId);
    for (int i = 0; i < 4; ++i) bytes[68 + i] = static_cast<char>(id >> (24 - 8 * i));
    return bytes;
}

TEST_F(SqliteStoreTest, FilesThatAreNotOurSavesAreRefusedAndLeftAsTheyAre) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
        bool hintsMoveAside;
    };
    const std::vector<Case> cases = {
        {"no SQLite header",
         [&] {
             std::string garbage;
             for (int i = 0; i < 300; ++i) garbage += "this is not a database, it is a shopping list. ";
             WriteBytes(SavePath(), garbage);
             WriteBytes(Dir() / "save.db-wal", "garbage wal bytes");
         },
         "does not start with SQLite's header", true},
        {"another application id",
         [&] {
             RawDb other(SavePath());
             other.Exec("PRAGMA journal_mode=WAL");
             other.Exec("PRAGMA application_id = 305419896");  // 0x12345678
             other.Exec("CREATE TABLE scores(name TEXT, points INTEGER)");
             other.Exec("INSERT INTO scores VALUES('ada', 99)");
             other.KeepWalOnClose();  // their last commit stays in their -wal
         },
         "0x12345678", false},
        {"tables but no application id",
         [&] {
             RawDb other(SavePath());
             other.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");  // even our shape
             other.Exec("INSERT INTO kv VALUES('theirs', 1)");
         },
         "no application id", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(SavePath().string() + suffix);
        c.make();
        const std::string before = ReadBytes(SavePath());
        const bool hadWal = fs::exists(Dir() / "save.db-wal");
        const std::string walBefore = hadWal ? ReadBytes(Dir() / "save.db-wal") : "";

        const std::string error = RefusedError(SavePath(), log_);

        EXPECT_NE(error.find(SavePath().string()), std::string::npos) << error;
        EXPECT_NE(error.find("is not an Idle Park save"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("mv ") != std::string::npos, c.hintsMoveAside) << error;
        EXPECT_EQ(ReadBytes(SavePath()), before);
        if (hadWal) {
            EXPECT_EQ(ReadBytes(Dir() / "save.db-wal"), walBefore);  // not checkpointed away
        }
        EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
    }
}

TEST_F(SqliteStoreTest, DamagedSaveOfOursIsMovedAsideWithItsCompanions) {
    const std::string damaged = DamagedSaveBytes();
    const std::string wal = "garbage wal bytes";
    WriteBytes(SavePath(), damaged);
    WriteBytes(Dir() / "save.db-wal", wal);
    WriteBytes(Dir() / "save.db-shm", "garbage shm bytes");

    SqliteStore store(SavePath(), log_);

    const fs::path aside = MovedAside();
    EXPECT_EQ(ReadBytes(aside), damaged);  // moved, not emptied or deleted
    EXPECT_EQ(ReadBytes(aside.string() + "-wal"), wal);
    EXPECT_TRUE(fs::exists(aside.string() + "-shm"));
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside)) << (log_.entries().empty() ? "" : log_.entries()[0].text);
    const std::string name = aside.filename().string();
    ASSERT_EQ(name.size(), std::string("save.db.corrupt-YYYYmmdd-HHMMSS").size()) << name;
    EXPECT_EQ(name[24], '-');
    ExpectFreshStoreWorks(store);
}

TEST_F(SqliteStoreTest, WalWithoutItsDatabaseIsMovedAsideNotDeleted) {
    {
        SqliteStore store(SavePath(), log_);
        store.SetInt("wallet", 100);
    }
    {
        RawDb writer(SavePath());
        writer.KeepWalOnClose();
        writer.Exec("UPDATE kv SET value = 250 WHERE key = 'wallet'");
    }
    const std::string wal = ReadBytes(Dir() / "save.db-wal");
    ASSERT_FALSE(wal.empty());
    fs::remove(SavePath());  // a careless copy took the database and left its -wal
    log_.Clear();

    SqliteStore store(SavePath(), log_);

    std::vector<fs::path> aside;
    for (const fs::path& p : FilesStartingWith(Dir(), "save.db.corrupt-"))
        if (p.string().ends_with("-wal")) aside.push_back(p);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), wal);
    EXPECT_TRUE(log_.Contains(aside[0].string())) << (log_.entries().empty() ? "" : log_.entries()[0].text);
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

TEST_F(SqliteStoreTest, OlderSchemaVersionOfOursIsMovedAside) {
    {
        RawDb other(SavePath());
        other.Exec("PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId));
        other.Exec("PRAGMA user_version = 0");
        other.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    }
    SqliteStore store(SavePath(), log_);
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), MovedAside()));
    EXPECT_TRUE(log_.Contains("schema version 0"));
}

// A newer build's save is good, only not for this build: starting the player over on top of it
// would lose the park the newer build will look for.
TEST_F(SqliteStoreTest, SaveOfANewerBuildIsRefusedAndLeftInPlace) {
    {
        RawDb other(SavePath());
        other.Exec("PRAGMA application_id = " + std::to_string(SqliteStore::kApplicationId));
        other.Exec("PRAGMA user_version = " + std::to_string(SqliteStore::kSchemaVersion + 6));
        other.Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        other.Exec("INSERT INTO kv VALUES('money', 18674)");
    }
    const std::string before = ReadBytes(SavePath());
    try {
        SqliteStore store(SavePath(), log_);
        FAIL() << "a save of a newer build was opened";
    } catch (const StoreTooNew& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("'" + SavePath().string() + "' was written by a newer Idle Park; this build reads version " +
                               std::to_string(SqliteStore::kSchemaVersion)),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("version 7"), std::string::npos) << message;
    }
    EXPECT_EQ(ReadBytes(SavePath()), before);
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
    EXPECT_EQ(RawDb(SavePath()).Text("SELECT value FROM kv WHERE key = 'money'"), "18674");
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
    for (int delta = -1; delta <= 5; ++delta) {
        const std::time_t t = now + delta;
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        occupied.push_back(Dir() / ("save.db.corrupt-" + std::string(stamp)));
        WriteBytes(occupied.back(), "earlier corrupt save " + std::to_string(delta));
    }
    WriteBytes(SavePath(), DamagedSaveBytes());
    SqliteStore store(SavePath(), log_);

    for (size_t i = 0; i < occupied.size(); ++i)
        EXPECT_EQ(ReadBytes(occupied[i]), "earlier corrupt save " + std::to_string(static_cast<int>(i) - 1));
    fs::path aside;
    for (const fs::path& p : FilesStartingWith(Dir(), "save.db.corrupt-"))
        if (p.filename().string().ends_with("-1")) aside = p;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadBytes(aside), DamagedSaveBytes());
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

// File modes cannot stand for these (root ignores them), so the file system itself refuses,
// as a read-only mount or a missing permission would.
TEST_F(SqliteStoreTest, NoPermissionThrows) {
    test::FailingVfs vfs;
    vfs.DenyOpen(true);
    std::string error;
    try {
        SqliteStore store(SavePath(), log_, SqliteStore::kDefaultBusyTimeout, test::FailingVfs::kName);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find(SavePath().string()), std::string::npos) << error;
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST_F(SqliteStoreTest, ReadOnlyFileThrows) {
    { SqliteStore store(SavePath(), log_); }
    const std::string before = ReadBytes(SavePath());
    test::FailingVfs vfs;
    vfs.OpenReadOnly(true);
    std::string error;
    try {
        SqliteStore store(SavePath(), log_, SqliteStore::kDefaultBusyTimeout, test::FailingVfs::kName);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(SavePath()), before);
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
}

// ---- failures while running --------------------------------------------------------------

TEST_F(SqliteStoreTest, WritesThatCannotTakeTheWriteLockWaitForTheNextCommit) {
    SqliteStore store(SavePath(), log_, std::chrono::milliseconds(20));
    store.SetInt("wallet", 100);
    {
        RawDb other(SavePath());
        other.Exec("BEGIN IMMEDIATE");  // another program writing, say
        {
            AtomicGroup group(store);
            store.SetInt("wallet", 70);
            store.SetInt("pad", 30);
        }
        store.SetInt("single", 1);
        // The disk keeps the last commit; the store reads back what the game wrote.
        EXPECT_EQ(other.Text("SELECT value FROM kv WHERE key = 'wallet'"), "100");
        EXPECT_EQ(other.Text("SELECT count(*) FROM kv WHERE key IN ('pad', 'single')"), "0");
        other.Exec("ROLLBACK");
    }
    EXPECT_EQ(store.GetInt("wallet", 0), 70);
    EXPECT_EQ(store.GetInt("pad", 0), 30);
    EXPECT_TRUE(store.HasKey("single"));
    EXPECT_TRUE(store.failing());
    EXPECT_TRUE(log_.Contains("saving failed: database is locked"));
    EXPECT_TRUE(log_.Contains(SavePath().string()));

    store.SetInt("wallet", 50);  // carries the waiting writes with it
    EXPECT_FALSE(store.failing());
    EXPECT_TRUE(log_.Contains("saving works again"));
    RawDb check(SavePath());
    EXPECT_EQ(check.Text("SELECT value FROM kv WHERE key = 'wallet'"), "50");
    EXPECT_EQ(check.Text("SELECT value FROM kv WHERE key = 'pad'"), "30");
    EXPECT_EQ(check.Text("SELECT value FROM kv WHERE key = 'single'"), "1");
}

// Another program holding the write lock for seconds must not hold the game's frame: the store
// gives up within its short busy timeout, and the batch goes with the next commit.
TEST_F(SqliteStoreTest, ALockHeldForSecondsDoesNotStallTheWriter) {
    constexpr auto kHeld = std::chrono::seconds(3);
    SqliteStore store(SavePath(), log_);
    store.SetInt("wallet", 100);
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        RawDb other(SavePath());
        other.Exec("BEGIN IMMEDIATE");
        locked = true;
        const auto until = std::chrono::steady_clock::now() + kHeld;
        while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        other.Exec("ROLLBACK");
    });
    while (!locked) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 10; ++frame) store.SetInt("wallet", 100 + frame);
    const auto took = std::chrono::steady_clock::now() - start;
    release = true;
    holder.join();
    // Ten frames' writes in far less than the lock was held: none of them waited it out.
    EXPECT_LT(took, kHeld / 3);
    EXPECT_TRUE(store.failing());
    store.SetInt("pad", 1);
    EXPECT_FALSE(store.failing());
    EXPECT_EQ(RawDb(SavePath()).Text("SELECT value FROM kv WHERE key = 'wallet'"), "109");
}

// ---- a small disk ------------------------------------------------------------------------

// Half an hour of a park's saves, as the game makes them: customers paying into piles (a write
// each), the keeper collecting a pile (the wallet and the pile in one group), and buying pads
// step by step (the wallet and the pad in one group), pads and piles joining as the park grows.
void PlayHalfAnHourOfWrites(KeyValueStore& store) {
    constexpr int kFramesPerSecond = 60;
    constexpr int kSeconds = 30 * 60;
    constexpr int kPiles = 24;
    constexpr int kPads = 40;
    constexpr int kPadPrice = 300;
    std::mt19937 random(28);
    int wallet = 0;
    int piles = 2;  // in use so far
    int pad = 0;    // the pad being bought
    auto pileKey = [](int i) { return std::to_string(1100 + 10 * i); };
    auto padKey = [](int i) { return std::to_string(2000 + 10 * i); };
    for (int frame = 0; frame < kSeconds * kFramesPerSecond; ++frame) {
        if (random() % 30 == 0) {  // a payment, twice a second
            const std::string key = pileKey(static_cast<int>(random() % static_cast<unsigned>(piles)));
            store.SetInt(key, store.GetInt(key, 0) + 5 + static_cast<int>(random() % 20));
        }
        if (random() % 240 == 0) {  // a collection, every four seconds
            const std::string key = pileKey(static_cast<int>(random() % static_cast<unsigned>(piles)));
            AtomicGroup group(store);
            wallet += store.GetInt(key, 0);
            store.SetInt("money", wallet);
            store.SetInt(key, 0);
        }
        if (pad < kPads && wallet > 0 && frame % 6 == 0) {  // standing on a pad
            const std::string key = padKey(pad);
            const int left = store.GetInt(key, kPadPrice);
            const int step = std::min({wallet, left, 7});
            AtomicGroup group(store);
            wallet -= step;
            store.SetInt("money", wallet);
            store.SetInt(key, left - step);
            if (left == step) {
                store.SetInt(key + "_tutorial", 1);
                ++pad;
                piles = std::min(kPiles, piles + 1);
            }
        }
    }
}

// A disk with less room than SQLite's default checkpoint lets the WAL take: the store keeps
// the WAL small, and when the disk does fill, a checkpoint makes room for the same commit.
TEST_F(SqliteStoreTest, HalfAnHourOnATinyDiskLeavesTheDiskHoldingWhatTheGameHeld) {
    constexpr long long kDiskBytes = 160 * 1024;
    test::FailingVfs vfs;
    vfs.LimitSpace(kDiskBytes);
    std::map<std::string, int> held;
    {
        SqliteStore store(SavePath(), log_, SqliteStore::kDefaultBusyTimeout, test::FailingVfs::kName);
        PlayHalfAnHourOfWrites(store);
        held = store.All();
        EXPECT_FALSE(store.failing());
    }
    ASSERT_GT(held.size(), 50u);
    EXPECT_GT(vfs.fullWrites(), 0) << "the disk never filled";
    SqliteStore reopened(SavePath(), log_);
    EXPECT_EQ(reopened.All(), held);
}

TEST_F(SqliteStoreTest, AFullDiskAtOpeningSaysTheDiskIsFull) {
    test::FailingVfs vfs;
    vfs.LimitSpace(0);
    std::string error;
    try {
        SqliteStore store(SavePath(), log_, SqliteStore::kDefaultBusyTimeout, test::FailingVfs::kName);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_NE(error.find(SavePath().string()), std::string::npos) << error;
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
}

// ---- files changed under the running game ------------------------------------------------

// A game in a child process: it writes kValues values, the parent changes its files under it,
// it writes one more value, and then it is killed, so nothing but its commits can save it.
// Returns what the game logged about the change (1: it said so, 2: it did not).
constexpr int kValues = 200;

char KilledGame(const fs::path& path, const std::function<void()>& change) {
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return 0;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        Log log;
        SqliteStore store(path, log);
        for (int i = 0; i < kValues; ++i) store.SetInt("key." + std::to_string(i), i);
        char byte = 1;
        if (::write(up[1], &byte, 1) != 1 || ::read(down[0], &byte, 1) != 1) ::_exit(3);
        store.SetInt("after", 1);
        byte = log.Contains("by another program while the game ran") ? 1 : 2;
        if (::write(up[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    char byte = 0;
    if (::read(up[0], &byte, 1) != 1) return 0;
    change();
    if (::write(down[1], &byte, 1) != 1 || ::read(up[0], &byte, 1) != 1) byte = 0;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
    return byte;
}

std::map<std::string, int> EverythingWritten() {
    std::map<std::string, int> all{{"after", 1}};
    for (int i = 0; i < kValues; ++i) all["key." + std::to_string(i)] = i;
    return all;
}

// Another program deleting, replacing or emptying the files of a running game: the game says
// so at once and writes the whole park again, so the kill that follows loses nothing.
TEST_F(SqliteStoreTest, SaveFilesChangedUnderTheGameAreNoticedAndWrittenAgain) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool remainsKept;  // what was at the path is moved aside, not left or lost
    };
    const std::string theirs = "a file someone put in the save's place";
    const Case cases[] = {
        {"-wal deleted", [](const fs::path& save) { fs::remove(save.string() + "-wal"); }, false},
        {"emptied", [](const fs::path& save) { fs::resize_file(save, 0); }, true},
        {"replaced",
         [&](const fs::path& save) {
             WriteBytes(save.string() + ".new", theirs);
             fs::rename(save.string() + ".new", save);
         },
         true},
        {"deleted", [](const fs::path& save) { fs::remove(save); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path save = dir.path() / "save.db";
        EXPECT_EQ(KilledGame(save, [&] { c.change(save); }), 1) << "the game did not say so";
        Log log;
        SqliteStore next(save, log);
        EXPECT_EQ(next.All(), EverythingWritten());
        EXPECT_TRUE(log.entries().empty()) << log.entries()[0].text;
        const auto aside = FilesStartingWith(dir.path(), "save.db.corrupt-");
        if (c.remainsKept) {
            EXPECT_FALSE(aside.empty());
        }
        if (std::string(c.name) == "replaced") {
            ASSERT_FALSE(aside.empty());
            EXPECT_EQ(ReadBytes(aside[0]), theirs);
        }
    }
}

// A save of ours whose header was wiped (what `truncate -s 0` under an older build left once
// SQLite wrote later pages back) is damaged, not someone else's file.
TEST_F(SqliteStoreTest, SaveOfOursWithItsHeaderWipedIsMovedAsideNotRefused) {
    {
        SqliteStore store(SavePath(), log_);
        for (int i = 0; i < kValues; ++i) store.SetInt("key." + std::to_string(i), i);
    }
    {
        RawDb writer(SavePath());
        writer.KeepWalOnClose();
        writer.Exec("UPDATE kv SET value = 7 WHERE key = 'key.3'");
    }
    std::string bytes = ReadBytes(SavePath());
    std::fill(bytes.begin(), bytes.begin() + 100, '\0');
    WriteBytes(SavePath(), bytes);

    SqliteStore store(SavePath(), log_);
    const fs::path aside = MovedAside();
    EXPECT_EQ(ReadBytes(aside), bytes);
    EXPECT_TRUE(fs::exists(aside.string() + "-wal"));
    EXPECT_TRUE(LogNamesBoth(log_, SavePath(), aside));
    ExpectFreshStoreWorks(store);
}

// ---- one game per save -------------------------------------------------------------------

TEST_F(SqliteStoreTest, SecondStoreOnTheSameSaveIsInUse) {
    SqliteStore first(SavePath(), log_);
    first.SetInt("wallet", 100);
    try {
        SqliteStore second(SavePath(), log_);
        FAIL() << "a second store opened a save that is in use";
    } catch (const StoreInUse& e) {
        EXPECT_EQ(std::string(e.what()), "save '" + SavePath().string() + "' is in use by another running game");
    }
    EXPECT_EQ(RawDb(SavePath()).Text("SELECT value FROM kv WHERE key = 'wallet'"), "100");  // readers still read
}

// The lock is on the file, not on one of its names: a second game reaching the same save by a
// symlink or a hard link would otherwise write a second park into it.
TEST_F(SqliteStoreTest, EveryNameOfASaveInUseIsRefused) {
    SqliteStore first(SavePath(), log_);
    first.SetInt("wallet", 18674);
    fs::create_directory(Dir() / "other");
    fs::create_symlink(fs::path("..") / "save.db", Dir() / "other" / "link.db");
    fs::create_hard_link(SavePath(), Dir() / "hard.db");
    for (const fs::path& name : {Dir() / "other" / "link.db", Dir() / "hard.db", Dir() / "other" / ".." / "save.db"}) {
        try {
            SqliteStore second(name, log_);
            ADD_FAILURE() << "a second store opened the save in use through " << name;
        } catch (const StoreInUse& e) {
            EXPECT_EQ(std::string(e.what()), "save '" + name.string() + "' is in use by another running game");
        }
    }
    first.SetInt("wallet", 18675);
    EXPECT_EQ(RawDb(SavePath()).Text("SELECT value FROM kv WHERE key = 'wallet'"), "18675");
    EXPECT_FALSE(fs::exists(Dir() / "hard.db-wal"));
}

TEST_F(SqliteStoreTest, KilledHolderReleasesTheSaveAtOnce) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        Log log;
        SqliteStore store(SavePath(), log);
        store.SetInt("wallet", 7);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_THROW(SqliteStore(SavePath(), log_), StoreInUse);

    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    SqliteStore next(SavePath(), log_);  // no wait, no stale marker to clear
    EXPECT_EQ(next.GetInt("wallet", 0), 7);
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

TEST_F(SqliteStoreTest, KillWhileALargeGroupIsCommittedLeavesTheFileAsItWas) {
    WriteStartingValues(SavePath());
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        Log log;
        SqliteStore store(SavePath(), log);
        const char byte = 1;
        {
            AtomicGroup group(store);
            store.SetInt("wallet", 70);
            // Enough to overflow SQLite's page cache, so the transaction's pages reach the -wal
            // file while its commit is still being written; recovery must ignore them.
            for (int i = 0; i < 300000; ++i) store.SetInt("bulk." + std::to_string(i), i);
            store.SetInt("pad", 30);
            if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        }
        if (::write(done[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    ::close(done[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // The commit is being written now: kill it once its pages have reached the WAL in part.
    std::error_code ec;
    while (fs::file_size(Dir() / "save.db-wal", ec) < 1'000'000u) std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(::read(done[0], &byte, 1), 0) << "the commit finished before the kill";
    ::close(ready[0]);
    ::close(done[0]);

    SqliteStore store(SavePath(), log_);
    EXPECT_EQ(store.All(), (std::map<std::string, int>{{"pad", 0}, {"wallet", 100}}));
    EXPECT_TRUE(FilesStartingWith(Dir(), "save.db.corrupt-").empty());
    EXPECT_TRUE(log_.entries().empty());
    store.SetInt("after", 1);
    EXPECT_EQ(store.GetInt("after", 0), 1);
}

}  // namespace
}  // namespace eng
