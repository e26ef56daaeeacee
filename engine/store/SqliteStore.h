#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Log;

// The save file: one SQLite database holding one table, kv(key TEXT PRIMARY KEY, value
// INTEGER NOT NULL), in WAL mode. A SetInt outside a group is its own transaction, durable
// when it returns; an AtomicGroup makes its writes one transaction (BEGIN IMMEDIATE ... COMMIT,
// with SAVEPOINTs for inner groups), so a crash or kill in the middle of a group leaves the file
// as it was before the group.
//
// One game at a time: the store holds an advisory lock (flock) on "<path>.lock" for its whole
// life. The system drops it when the process ends however it ends, so a killed game never
// blocks the next start, and readers such as the sqlite3 shell are not affected. A second
// store on a locked path throws StoreInUse.
//
// Opening checks the file. A file that is not an Idle Park save at all (no SQLite header,
// another program's application id, or tables without any application id) is the user's: it
// is left exactly where it is and the constructor throws StoreRefused. A file stamped as ours
// that fails its checks is damaged: it is moved aside (never deleted) to
// "<path>.corrupt-<YYYYmmdd-HHMMSS>", together with its -wal and -shm files, the log says so
// naming both paths, and a fresh store starts at the path. A -wal left without its database is
// moved aside the same way, since SQLite would otherwise delete it. A path that cannot be
// opened or created at all throws std::runtime_error naming the path and SQLite's error.
//
// SQLite failures after opening (disk full, I/O errors, another process holding the write lock
// past the busy timeout) do not throw: a game must not stop over a save that failed once. They
// are logged as errors once, the disk keeps the state of the last successful commit, and a
// group with a failed step is rolled back whole at its outermost end, never committed half.
// What did not reach the disk is kept and written again, all of it, inside the next write's
// transaction, so the disk goes from one whole state to the next and reads always return what
// the game last wrote.
// The save belongs to another running game; the message says so.
struct StoreInUse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file at the save path is not an Idle Park save; it was left untouched.
struct StoreRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SqliteStore final : public KeyValueStore {
public:
    static constexpr const char* kDefaultFileName = "save.db";
    // Every message the store logs starts with this, so a runner can pass them on to a person.
    static constexpr const char* kMessagePrefix = "save store ";
    // Stamped in the database header (PRAGMA application_id) so a save can be told apart from
    // any other SQLite file that ends up at the path: the bytes are "IPKS", Idle Park Key Store.
    static constexpr std::int32_t kApplicationId = 0x49504B53;
    // PRAGMA user_version of the one schema so far; a migration would start from this.
    static constexpr int kSchemaVersion = 1;
    // How long a write waits for another connection's write lock before counting as failed.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{2000};

    // $XDG_DATA_HOME/idlepark/save.db, falling back to ~/.local/share as the XDG spec says, and
    // to the working directory when neither variable is usable.
    static std::filesystem::path DefaultPath();

    // Opens (or creates, with missing parent directories) the store at path. Problems with the
    // file go to log; the store keeps a reference to it, so the log must outlive the store.
    // vfs names a registered SQLite VFS to use instead of the default (tests inject faults).
    SqliteStore(std::filesystem::path path, Log& log,
                std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout, std::string vfs = {});
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int GetInt(std::string_view key, int defaultValue) override;
    void SetInt(std::string_view key, int value) override;
    // A stored value that is not a 32-bit integer (the file was edited) counts as absent here
    // and in All(), the same as GetInt reading it as the default.
    bool HasKey(std::string_view key) override;
    std::map<std::string, int> All() override;

    const std::filesystem::path& path() const { return path_; }
    // True while writes fail: the disk holds the last successful commit, not the game's state.
    bool failing() const { return failing_; }

protected:
    void BeginGroup() override;
    void CommitGroup() override;
    void AbandonGroup() override;

private:
    enum Statement { kGet, kSet, kAll, kBegin, kCommit, kRollback, kSavepoint, kRelease, kRollbackTo, kStatementCount };

    // Opens the connection and checks the file. Returns why the file is not a valid store, or
    // an empty string when it is one (or is brand new, in which case it is stamped). Throws when
    // the file cannot be opened or read for reasons other than its content.
    std::string OpenAndCheck();
    std::string CheckContent(bool& brandNew, bool& hasTable);
    // When the content error says the file is no SQLite database: throws StoreRefused unless
    // the raw header carries our application id (a damaged save of ours).
    void RefuseUnlessOurs(const std::string& reason);
    [[noreturn]] void ThrowRefused(const std::string& reason, bool hintMoveAside);
    void SetUp(bool brandNew, bool hasTable);
    void TakeLock();
    // A -wal with no database (or an empty one) beside it: moved aside, not left for SQLite to
    // delete.
    void MoveOrphanWalAside();
    std::filesystem::path MoveAside();
    void Close() noexcept;

    using Values = std::map<std::string, int, std::less<>>;
    // Writes one row through the prepared upsert; returns SQLite's result code.
    int WriteRow(std::string_view key, int value);
    // Writes every unsaved value inside the open transaction; false when one fails.
    bool WriteUnsaved();
    // The newest value the game wrote that the disk may not have, innermost group first.
    const int* Overlay(std::string_view key) const;

    // Runs one of the prepared statements that return no rows; returns SQLite's result code.
    int Run(Statement statement);
    void RollbackIfOpen();
    // Reads column 0 of a row as a 32-bit value; false when it is none (an edited file).
    bool ReadValue(sqlite3_stmt* statement, std::string_view key, int& value);
    void ReportFailure(std::string_view what, int resultCode);
    void ReportSuccess();
    [[noreturn]] void ThrowCannotOpen(std::string_view what, int resultCode);

    std::filesystem::path path_;
    Log& log_;
    std::chrono::milliseconds busyTimeout_;
    std::string vfs_;
    int lockFd_ = -1;  // the open lock file; closing it (or dying) releases the lock
    // Values whose last write did not reach the disk: written again with the next transaction.
    Values unsaved_;
    // The writes of each open group, outermost first: a failed outermost group moves them to
    // unsaved_, an abandoned inner group drops its own.
    std::vector<Values> groupWrites_;
    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, kStatementCount> statements_{};
    int depth_ = 0;             // open AtomicGroups; 0 means every write autocommits
    bool groupFailed_ = false;  // a step of the open group failed: its outermost end rolls back
    bool failing_ = false;      // the last write failed and was logged; later ones stay quiet
    std::set<std::string, std::less<>> reportedBadKeys_;  // edited values warned about once each
};

}  // namespace eng
