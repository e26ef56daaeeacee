#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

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
// Opening checks the file; one that is not a valid store is moved aside (never deleted) to
// "<path>.corrupt-<YYYYmmdd-HHMMSS>", together with its -wal and -shm files, the log says so
// naming both paths, and a fresh store starts at the path. A path that cannot be opened or
// created at all throws std::runtime_error naming the path and SQLite's error.
//
// SQLite failures after opening (disk full, I/O errors, another process holding the write lock
// past the busy timeout) do not throw: a game must not stop over a save that failed once. They
// are logged as errors, the value on disk stays what it was, and a group with a failed step is
// rolled back whole at its outermost end, never committed half.
class SqliteStore final : public KeyValueStore {
public:
    static constexpr const char* kDefaultFileName = "save.db";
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
    SqliteStore(std::filesystem::path path, Log& log,
                std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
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
    void SetUp(bool brandNew, bool hasTable);
    std::filesystem::path MoveAside();
    void Close() noexcept;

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
    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, kStatementCount> statements_{};
    int depth_ = 0;             // open AtomicGroups; 0 means every write autocommits
    bool groupFailed_ = false;  // a step of the open group failed: its outermost end rolls back
    bool failing_ = false;      // the last write failed and was logged; later ones stay quiet
    std::set<std::string, std::less<>> reportedBadKeys_;  // edited values warned about once each
};

}  // namespace eng
