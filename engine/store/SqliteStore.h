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

#include <sys/types.h>

#include "engine/core/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Log;

// The save file: one SQLite database holding one table, kv(key TEXT PRIMARY KEY, value
// INTEGER NOT NULL), in WAL mode. The store keeps the game's whole state in memory (read in full
// when it opens: a park has a few hundred keys) and answers every read from there. A SetInt
// outside a group is committed before it returns; an AtomicGroup's writes stay in memory until
// its outermost end, which commits them as one transaction, so a crash or kill in the middle of
// a group leaves the file as it was before the group.
//
// One game at a time: the store holds an advisory lock (flock) on the database file itself for
// its whole life, taken before SQLite opens it. The lock is on the file, not on its name, so a
// symlink or a hard link to a save that is in use is refused the same way, and the system drops
// it when the process ends however it ends, so a killed game never blocks the next start.
// Readers such as the sqlite3 shell are not affected. A second store on a locked file throws
// StoreInUse.
//
// Opening checks the file. A file that is not an Idle Park save at all (no SQLite header,
// another program's application id, or tables without any application id) is the user's: it
// is left exactly where it is and the constructor throws StoreRefused. So is a save written by
// a newer build (StoreTooNew): it is good, only not readable here. A file stamped as ours that
// fails its checks is damaged, and so is a save of ours whose header was wiped (zeros where the
// header was, with its -wal beside it): it is moved aside (never deleted) to
// "<path>.corrupt-<YYYYmmdd-HHMMSS>", together with its -wal and -shm files, the log says so
// naming both paths, and a fresh store starts at the path. A -wal left without its database is
// moved aside the same way, since SQLite would otherwise delete it. A path that cannot be
// opened or created at all throws std::runtime_error naming the path and SQLite's error.
//
// SQLite failures after opening (disk full, I/O errors, another process holding the write lock)
// do not throw: a game must not stop over a save that failed once. They are logged as errors
// once, the disk keeps the state of the last successful commit, and what did not reach the disk
// is written again, all of it, inside the next commit's transaction, so the disk goes from one
// whole state to the next. A full disk is met with a checkpoint that empties the WAL and one
// more try at once; a write lock held by someone else is waited on only briefly, so the frame
// loop never stalls on it, and the batch waits for the next commit.
//
// Before every commit the store checks that the files are still the ones it opened: a save
// deleted, replaced or emptied by another program, or a -wal deleted under the running game, is
// logged at once, what was left is moved aside, and the whole state is written to a fresh file.
// The save belongs to another running game; the message says so.
struct StoreInUse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file at the save path is not an Idle Park save; it was left untouched.
struct StoreRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The save was written by a newer build with a schema this one cannot read; it was left
// untouched, as the newer build will want it back.
struct StoreTooNew : StoreRefused {
    using StoreRefused::StoreRefused;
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
    // How long a write waits for another connection's write lock before it gives up and leaves
    // the batch for the next commit. Short enough to hide inside one frame at 60 fps: the game
    // thread must not stand still while another program holds the save.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5};
    // SQLite checkpoints the WAL into the database once it holds this many pages (of 4 KiB),
    // instead of its default of 1000 (4 MB): a phone with little free space must still have
    // room for the WAL. Each checkpoint syncs the files on the game thread, so not much lower:
    // at a park's few commits a second this is one every half a minute or so.
    // [Units: pages] [Limit: >= 1]
    static constexpr int kWalAutocheckpointPages = 128;
    // What the WAL is cut back to after a checkpoint; without a limit it keeps the size of its
    // largest moment. [Units: bytes] [Limit: >= 0]
    static constexpr std::int64_t kJournalSizeLimitBytes = 512 * 1024;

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
    // Kept in memory and marked for the next commit, which writes it in the same transaction.
    void SetIntWithNextCommit(std::string_view key, int value) override;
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
    enum Statement { kSet, kAll, kBegin, kCommit, kRollback, kPageCount, kStatementCount };

    using Values = std::map<std::string, int, std::less<>>;

    // Which files the store has open, to notice another program deleting or replacing them.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        bool hadHeader = false;  // the database file has been seen holding at least its header
        bool walKnown = false;
        dev_t walDevice = 0;
        ino_t walInode = 0;
    };

    // Locks, opens and checks the file, moving a damaged one aside; prepares the statements.
    // load reads every value into values_ (at start); a rebuild keeps the ones in memory.
    void Connect(bool load);
    // Opens the connection and checks the file. Returns why the file is not a valid store, or
    // an empty string when it is one (or is brand new, in which case it is stamped). Throws when
    // the file cannot be opened or read for reasons other than its content.
    std::string OpenAndCheck();
    std::string CheckContent(bool& brandNew, bool& hasTable);
    // When the content error says the file is no SQLite database: throws StoreRefused unless
    // the raw header carries our application id, or was wiped from a save of ours.
    void RefuseUnlessOurs(const std::string& reason);
    [[noreturn]] void ThrowRefused(const std::string& reason, bool hintMoveAside);
    void SetUp(bool brandNew, bool hasTable);
    void Prepare();
    // Reads every value into values_; returns why the file is damaged, or an empty string.
    std::string LoadAll();
    void TakeLock();
    void ReleaseLock() noexcept;
    // A -wal with no database (or an empty one) beside it: moved aside, not left for SQLite to
    // delete.
    void MoveOrphanWalAside();
    // Moves the file at the path (when there is one) and its companions aside; the lock moves
    // with the file, so it is taken again on whatever is at the path afterwards.
    std::filesystem::path MoveAside(bool withMainFile = true);
    void Close() noexcept;

    // Writes every dirty value in one transaction, after checking the files; a full disk gets a
    // checkpoint and one more try.
    void Flush();
    // One try of the transaction; returns SQLite's result code, and on failure its description.
    int WriteDirty(std::string& failure);
    int Checkpoint();
    // True when the database has pages its file does not hold yet (they are in the WAL).
    bool DatabaseOutgrewItsFile();
    void RecordIdentity();
    // Compares the files at the path with the ones open; on a difference, says so and rebuilds.
    void CheckFiles();
    // What a rebuild moves aside before it opens the path again.
    enum class Remains { kKeep, kMoveCompanions, kMoveAll };
    void Rebuild(const std::string& what, Remains remains);
    // The newest value the game wrote in an open group, innermost first, else in values_.
    const int* Find(std::string_view key) const;

    // Runs one of the prepared statements that return no rows; returns SQLite's result code.
    int Run(Statement statement);
    void RollbackIfOpen();
    void ReportFailure(std::string_view what, const std::string& description);
    void ReportSuccess();
    // SQLite's message for a failure, led by "the disk is full" when that is what it means.
    std::string Describe(int resultCode) const;
    bool DiskFull(int resultCode) const;
    [[noreturn]] void ThrowCannotOpen(std::string_view what, int resultCode);

    std::filesystem::path path_;
    Log& log_;
    std::chrono::milliseconds busyTimeout_;
    std::string vfs_;
    int lockFd_ = -1;  // the database file, open for its lock; closing it (or dying) releases it
    std::string walPath_;  // as SQLite names it, symlinks resolved
    std::int64_t pageSize_ = 0;  // [Units: bytes]
    FileIdentity identity_;
    // The game's state: every value read at start or written since, groups excepted.
    Values values_;
    // Keys of values_ the disk does not hold yet: written by the next commit.
    std::set<std::string, std::less<>> dirty_;
    // The writes of each open group, outermost first; the outermost end moves them to values_.
    std::vector<Values> groupWrites_;
    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, kStatementCount> statements_{};
    bool failing_ = false;  // the last commit failed and was logged; later ones stay quiet
};

}  // namespace eng
