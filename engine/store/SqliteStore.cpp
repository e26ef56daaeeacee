#include "engine/store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// The one schema. Spelled exactly as CheckContent expects to find it again.
constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";

// Files SQLite keeps beside a database. Moving the main file without them would either lose
// committed transactions still in the WAL or leave a stale WAL for the fresh store to trip on.
// -journal is not WAL's, but a hot rollback journal of some other program's file belongs to it
// just the same.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct QueryResult {
    int code = SQLITE_OK;
    std::string message;
};

// Runs fixed SQL (never anything built from data), calling onRow for every row. Used only while
// opening; the hot paths use the statements prepared once in the constructor.
QueryResult Query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& onRow = {}) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            if (onRow) onRow(statement);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    QueryResult result{rc, rc == SQLITE_OK ? std::string() : std::string(sqlite3_errmsg(db))};
    sqlite3_finalize(statement);
    return result;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// The errors that say the bytes are not a database we can use, as opposed to ones that say we
// could not get at them (locked, I/O, permissions). Only the first kind may move a file aside:
// a save that is merely locked by a second copy of the game must stay where it is.
bool IsContentError(int resultCode) {
    const int primary = resultCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    // An empty string_view may carry a null pointer, which SQLite would bind as NULL, not "".
    static constexpr char kEmpty[] = "";
    // SQLITE_STATIC: the key outlives the step, and the statement is reset before we return.
    sqlite3_bind_text64(statement, 1, key.data() ? key.data() : kEmpty, key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string Quoted(const fs::path& path) {
    // Appended piece by piece: "'" + string + "'" trips GCC 12's false -Wrestrict at -O3.
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

std::string Hex32(std::int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value) & 0xffffffffULL);
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool MissingOrEmpty(const fs::path& path) {
    std::error_code ec;
    if (!Exists(path)) return true;
    const auto size = fs::file_size(path, ec);
    return !ec && size == 0;
}

// The first bytes of every SQLite database file, and where its header keeps the
// application id (big-endian), as the file format documents them.
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating NUL: 16 bytes
constexpr std::size_t kApplicationIdOffset = 68;

struct RawHeader {
    bool sqlite = false;           // starts with the SQLite magic
    std::uint32_t applicationId = 0;
};

RawHeader ReadRawHeader(const fs::path& path) {
    RawHeader header;
    std::ifstream in(path, std::ios::binary);
    char bytes[kApplicationIdOffset + 4] = {};
    in.read(bytes, sizeof bytes);
    const auto got = static_cast<std::size_t>(in.gcount());
    header.sqlite = got >= sizeof kSqliteMagic && std::memcmp(bytes, kSqliteMagic, sizeof kSqliteMagic) == 0;
    if (got == sizeof bytes)
        for (std::size_t i = 0; i < 4; ++i)
            header.applicationId = header.applicationId << 8 | static_cast<unsigned char>(bytes[kApplicationIdOffset + i]);
    return header;
}

}  // namespace

fs::path SqliteStore::DefaultPath() {
    fs::path base;
    // The XDG spec says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = ".";
    return base / "idlepark" / kDefaultFileName;
}

SqliteStore::SqliteStore(fs::path path, Log& log, std::chrono::milliseconds busyTimeout, std::string vfs)
    : path_(std::move(path)), log_(log), busyTimeout_(busyTimeout), vfs_(std::move(vfs)) {
    try {
        if (path_.has_parent_path()) {
            std::error_code ec;
            fs::create_directories(path_.parent_path(), ec);
            if (ec)
                throw std::runtime_error("cannot create the directory of the save store " + Quoted(path_) + ": " +
                                         ec.message());
        }
        TakeLock();
        MoveOrphanWalAside();

        std::string problem = OpenAndCheck();
        if (!problem.empty()) {
            Close();
            const fs::path aside = MoveAside();
            log_.Error("save store " + Quoted(path_) + " is not a valid Idle Park store (" + problem +
                       "); moved it aside to " + Quoted(aside) + " and started a fresh store at " + Quoted(path_));
            problem = OpenAndCheck();
            if (!problem.empty())
                throw std::runtime_error("the fresh save store " + Quoted(path_) + " is not valid either: " + problem);
        }

        static constexpr const char* kSql[kStatementCount] = {
            "SELECT value FROM kv WHERE key = ?1",
            "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
            "SELECT key, value FROM kv",
            // IMMEDIATE takes the write lock up front, so a group never fails half-way because
            // another connection started writing between our first read and first write.
            "BEGIN IMMEDIATE",
            "COMMIT",
            "ROLLBACK",
            // One name for every depth: ROLLBACK TO and RELEASE act on the newest savepoint of
            // that name, which is always the innermost open group.
            "SAVEPOINT idle_group",
            "RELEASE idle_group",
            "ROLLBACK TO idle_group",
        };
        for (int i = 0; i < kStatementCount; ++i) {
            const int rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr);
            if (rc != SQLITE_OK) ThrowCannotOpen(std::string("cannot prepare \"") + kSql[i] + "\"", rc);
        }
    } catch (...) {
        Close();
        if (lockFd_ >= 0) ::close(lockFd_);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    // Only a group that outlives its store gets here with depth_ > 0 (a bug in the caller);
    // the safe reading of a transaction nobody finished is that it did not happen.
    if (db_ && depth_ > 0) RollbackIfOpen();
    // One last try for what a failed save left behind: quitting is when it matters most.
    if (db_ && depth_ == 0 && !unsaved_.empty()) SetInt(unsaved_.begin()->first, unsaved_.begin()->second);
    Close();
    // After the connection: the next game may start the moment the lock is free.
    if (lockFd_ >= 0) ::close(lockFd_);
}

void SqliteStore::TakeLock() {
    // A file of its own, never deleted: removing a lock file while another process waits on
    // it would let two games hold "the" lock on two different files. SQLite's own locks are
    // no use here, as they are held only while a transaction runs.
    const fs::path lockPath = path_.string() + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0)
        throw std::runtime_error("save store " + Quoted(path_) + ": cannot open its lock file " + Quoted(lockPath) +
                                 ": " + std::strerror(errno));
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) throw StoreInUse("save " + Quoted(path_) + " is in use by another running game");
        throw std::runtime_error("save store " + Quoted(path_) + ": cannot lock " + Quoted(lockPath) + ": " +
                                 std::strerror(error));
    }
}

void SqliteStore::MoveOrphanWalAside() {
    // SQLite deletes a -wal it finds beside a missing or empty database; the committed moves it
    // may hold (a database lost by a careless copy) would go with it.
    const fs::path wal = path_.string() + "-wal";
    if (!MissingOrEmpty(path_) || MissingOrEmpty(wal)) return;
    const fs::path aside = MoveAside();
    log_.Error("save store " + Quoted(path_) + " had a -wal file without its database; moved it aside to " +
               Quoted(aside.string() + "-wal") + " and started a fresh store at " + Quoted(path_));
}

std::string SqliteStore::OpenAndCheck() {
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   vfs_.empty() ? nullptr : vfs_.c_str());
    if (rc != SQLITE_OK) ThrowCannotOpen("cannot open", rc);
    sqlite3_extended_result_codes(db_, 1);
    // Without write permission SQLite quietly falls back to read-only; every save would then
    // fail later, so say so now, at the edge.
    if (sqlite3_db_readonly(db_, "main") == 1)
        ThrowCannotOpen("cannot open for writing (opened read-only)", SQLITE_READONLY);
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    // Until the file is known to be ours, closing must not checkpoint someone else's WAL into
    // their database and delete the -wal: a file we move aside goes exactly as we found it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool brandNew = false;
    bool hasTable = false;
    std::string problem = CheckContent(brandNew, hasTable);
    if (!problem.empty()) return problem;

    SetUp(brandNew, hasTable);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {};
}

std::string SqliteStore::CheckContent(bool& brandNew, bool& hasTable) {
    std::string reason;
    // Runs one check; false with reason set when the file's content is the problem.
    auto run = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& onRow) {
        const QueryResult result = Query(db_, sql, onRow);
        if (result.code == SQLITE_OK) return true;
        if (!IsContentError(result.code)) ThrowCannotOpen(std::string("cannot read (") + sql + ")", result.code);
        reason = std::string(sql) + ": " + result.message;
        return false;
    };

    // The application id first: it is one header read, so another program's large database
    // is told apart before quick_check walks all of it.
    std::int64_t applicationId = 0;
    if (!run("PRAGMA application_id", [&](sqlite3_stmt* s) { applicationId = sqlite3_column_int64(s, 0); })) {
        RefuseUnlessOurs(reason);
        return reason;
    }
    if (applicationId == 0) {
        // Zero is SQLite's default: a database we just created (or an empty file) has it, but
        // so does any other program's database that never set one.
        std::int64_t objects = 0;
        if (!run("SELECT count(*) FROM sqlite_schema", [&](sqlite3_stmt* s) { objects = sqlite3_column_int64(s, 0); })) {
            RefuseUnlessOurs(reason);
            return reason;
        }
        if (objects > 0) ThrowRefused("it is an SQLite database with tables but no application id", false);
        brandNew = true;
    } else if (applicationId != kApplicationId) {
        ThrowRefused("it is another program's SQLite database (application id " + Hex32(applicationId) +
                         ", Idle Park's is " + Hex32(kApplicationId) + ")",
                     false);
    }

    std::string verdict;
    if (!run("PRAGMA quick_check", [&](sqlite3_stmt* s) {
            if (verdict.empty()) verdict = ColumnText(s, 0);  // the first problem says enough
        }))
        return reason;
    if (verdict != "ok") return "quick_check found: " + verdict;

    if (brandNew) return {};

    std::int64_t version = 0;
    if (!run("PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); })) return reason;
    if (version != kSchemaVersion)
        return "schema version " + std::to_string(version) + ", expected " + std::to_string(kSchemaVersion);

    std::string kvType;
    if (!run("SELECT type FROM sqlite_schema WHERE lower(name) = 'kv'",
             [&](sqlite3_stmt* s) { kvType = ColumnText(s, 0); }))
        return reason;
    if (kvType.empty()) return {};  // stamped but without the table: SetUp creates it
    if (kvType != "table") return "kv is a " + kvType + ", not a table";
    hasTable = true;

    // Exactly our two columns: the upsert needs key to be the primary key, and a NOT NULL value
    // keeps GetInt from meeting NULLs.
    int columns = 0;
    bool keyOk = false;
    bool valueOk = false;
    if (!run("SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('kv')", [&](sqlite3_stmt* s) {
            ++columns;
            const std::string name = ColumnText(s, 0);
            const std::string type = ColumnText(s, 1);
            const bool notNull = sqlite3_column_int(s, 2) != 0;
            const int pk = sqlite3_column_int(s, 3);
            if (name == "key") keyOk = type == "TEXT" && pk == 1;
            if (name == "value") valueOk = type == "INTEGER" && notNull && pk == 0;
        }))
        return reason;
    if (columns != 2 || !keyOk || !valueOk)
        return "table kv does not have the columns (key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
    return {};
}

void SqliteStore::RefuseUnlessOurs(const std::string& reason) {
    const RawHeader header = ReadRawHeader(path_);
    if (header.sqlite && header.applicationId == static_cast<std::uint32_t>(kApplicationId)) return;
    if (!header.sqlite) ThrowRefused("it does not start with SQLite's header", true);
    ThrowRefused("SQLite cannot read it (" + reason + ") and its header does not carry Idle Park's application id",
                 true);
}

void SqliteStore::ThrowRefused(const std::string& reason, bool hintMoveAside) {
    Close();
    std::string message = "save " + Quoted(path_) + " is not an Idle Park save: " + reason +
                          "; it was left as it is. Choose another file with --save";
    if (hintMoveAside)
        message += ", or, if it is a damaged save, move it aside (mv " + Quoted(path_) + " " +
                   Quoted(path_.string() + ".damaged") + ") and the game starts a new one";
    throw StoreRefused(message);
}

void SqliteStore::SetUp(bool brandNew, bool hasTable) {
    // WAL: a commit appends to the -wal file and a crash at any moment leaves the last
    // committed state, and readers (the sqlite3 shell, a test) never block the game.
    std::string mode;
    QueryResult result = Query(db_, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) { mode = ColumnText(s, 0); });
    if (result.code != SQLITE_OK) ThrowCannotOpen("cannot switch to WAL", result.code);
    if (mode != "wal")
        log_.Warning("save store " + Quoted(path_) + " runs in journal mode '" + mode +
                     "' (the file system refused WAL); saves stay atomic but are slower");
    // NORMAL in WAL mode syncs at checkpoints, not at every commit: a power cut may lose the
    // last moments of play, but never leaves a half-written transaction, and a SetInt costs
    // microseconds instead of an fsync.
    result = Query(db_, "PRAGMA synchronous=NORMAL");
    if (result.code != SQLITE_OK) ThrowCannotOpen("cannot set synchronous=NORMAL", result.code);

    if (brandNew || !hasTable) {
        // One transaction, so no file is ever stamped as ours without its table, or the other
        // way round.
        const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable + "; PRAGMA application_id = " +
                                   std::to_string(kApplicationId) + "; PRAGMA user_version = " +
                                   std::to_string(kSchemaVersion) + "; COMMIT;";
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, &error);
        sqlite3_free(error);
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            ThrowCannotOpen("cannot create the kv table", rc);
        }
    }
}

fs::path SqliteStore::MoveAside() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    const std::string base = path_.string() + ".corrupt-" + stamp;
    auto taken = [](const std::string& candidate) {
        if (Exists(candidate)) return true;
        for (const char* suffix : kCompanionSuffixes)
            if (Exists(candidate + suffix)) return true;
        return false;
    };
    std::string target = base;
    for (int n = 1; taken(target); ++n) target = base + "-" + std::to_string(n);

    auto move = [&](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec)
            throw std::runtime_error("save store " + Quoted(path_) + " is not a valid store, and moving " + Quoted(from) +
                                     " aside to " + Quoted(to) + " failed: " + ec.message());
    };
    // Companions first: if the main file then refuses to move, it is still at the path and the
    // next start tries again; the other order could leave a stale -wal beside a fresh store.
    for (const char* suffix : kCompanionSuffixes) {
        const fs::path companion = path_.string() + suffix;
        if (Exists(companion)) move(companion, target + suffix);
    }
    if (Exists(path_)) move(path_, target);  // an orphan -wal has none
    return target;
}

void SqliteStore::Close() noexcept {
    for (sqlite3_stmt*& statement : statements_) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteStore::ThrowCannotOpen(std::string_view what, int resultCode) {
    std::string message = "save store " + Quoted(path_) + ": " + std::string(what) + ": ";
    // The connection's message is the precise one ("unable to open database file"), when it
    // has one; a check of our own that failed (read-only) has only the code's text.
    message += db_ && sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errmsg(db_) : sqlite3_errstr(resultCode);
    message += " (SQLite code " + std::to_string(resultCode) + ")";
    Close();
    throw std::runtime_error(message);
}

int SqliteStore::Run(Statement statement) {
    const int rc = sqlite3_step(statements_[statement]);
    sqlite3_reset(statements_[statement]);  // keeps the error message for ReportFailure
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqliteStore::RollbackIfOpen() {
    // Some failures (disk full, I/O) make SQLite roll the transaction back on its own; a second
    // ROLLBACK would only add an error.
    if (sqlite3_get_autocommit(db_)) return;
    const int rc = Run(kRollback);
    if (rc != SQLITE_OK) ReportFailure("ROLLBACK", rc);
}

bool SqliteStore::ReadValue(sqlite3_stmt* statement, std::string_view key, int& value) {
    if (sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
        const sqlite3_int64 stored = sqlite3_column_int64(statement, 0);
        if (stored >= std::numeric_limits<int>::min() && stored <= std::numeric_limits<int>::max()) {
            value = static_cast<int>(stored);
            return true;
        }
    }
    // Only an edited file gets here (SetInt writes 32-bit integers). Reading the default keeps
    // the game's arithmetic in range; the warning, once per key, tells whoever edited it.
    if (reportedBadKeys_.find(key) == reportedBadKeys_.end()) {
        reportedBadKeys_.emplace(key);
        log_.Warning("save store " + Quoted(path_) + ": the value of key '" + std::string(key) +
                     "' is not a 32-bit integer; it reads as unset");
    }
    return false;
}

void SqliteStore::ReportFailure(std::string_view what, int resultCode) {
    // A full disk fails every write of every frame; one line says it, thousands would bury it.
    if (failing_) return;
    failing_ = true;
    log_.Error("save store " + Quoted(path_) + ": " + std::string(what) + " failed: " + sqlite3_errmsg(db_) +
               " (SQLite code " + std::to_string(resultCode) + "); the value on disk stays as it was" +
               (depth_ > 0 ? ", and the open group of writes will be rolled back whole" : "") +
               "; further failures are not logged until a save succeeds again");
}

void SqliteStore::ReportSuccess() {
    if (!failing_) return;
    failing_ = false;
    log_.Info("save store " + Quoted(path_) + ": saving works again");
}

const int* SqliteStore::Overlay(std::string_view key) const {
    for (auto group = groupWrites_.rbegin(); group != groupWrites_.rend(); ++group)
        if (auto it = group->find(key); it != group->end()) return &it->second;
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return &it->second;
    return nullptr;
}

int SqliteStore::GetInt(std::string_view key, int defaultValue) {
    if (const int* pending = Overlay(key)) return *pending;
    sqlite3_stmt* statement = statements_[kGet];
    BindKey(statement, key);
    int value = defaultValue;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        if (!ReadValue(statement, key, value)) value = defaultValue;
    } else if (rc != SQLITE_DONE) {
        ReportFailure("reading key '" + std::string(key) + "'", rc);
    }
    sqlite3_reset(statement);
    return value;
}

bool SqliteStore::HasKey(std::string_view key) {
    if (Overlay(key)) return true;
    sqlite3_stmt* statement = statements_[kGet];
    BindKey(statement, key);
    int value = 0;
    bool has = false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        has = ReadValue(statement, key, value);
    else if (rc != SQLITE_DONE)
        ReportFailure("reading key '" + std::string(key) + "'", rc);
    sqlite3_reset(statement);
    return has;
}

int SqliteStore::WriteRow(std::string_view key, int value) {
    sqlite3_stmt* statement = statements_[kSet];
    BindKey(statement, key);
    sqlite3_bind_int(statement, 2, value);
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool SqliteStore::WriteUnsaved() {
    for (const auto& [key, value] : unsaved_)
        if (const int rc = WriteRow(key, value); rc != SQLITE_OK) {
            ReportFailure("saving key '" + key + "' again", rc);
            return false;
        }
    return true;
}

void SqliteStore::SetInt(std::string_view key, int value) {
    if (depth_ > 0) {
        // Kept even when the group already failed, so its outermost end can hand every write
        // of the group on to the next transaction.
        groupWrites_.back().insert_or_assign(std::string(key), value);
        // Once a step of the open group has failed the group can only roll back; writing on
        // would at best be wasted and, if SQLite already rolled the transaction back itself,
        // would autocommit the rest of a transfer without its first half.
        if (groupFailed_) return;
        if (const int rc = WriteRow(key, value); rc != SQLITE_OK) {
            ReportFailure("saving key '" + std::string(key) + "'", rc);
            groupFailed_ = true;
        }
        return;
    }
    if (unsaved_.empty()) {
        if (const int rc = WriteRow(key, value); rc != SQLITE_OK) {
            ReportFailure("saving key '" + std::string(key) + "'", rc);
            unsaved_.insert_or_assign(std::string(key), value);
        } else {
            ReportSuccess();
        }
        return;
    }
    // Earlier writes are still missing from the disk: this one joins them in one transaction,
    // so the disk never holds this value beside older ones it was written after.
    BeginGroup();
    SetInt(key, value);
    CommitGroup();
}

std::map<std::string, int> SqliteStore::All() {
    std::map<std::string, int> all;
    sqlite3_stmt* statement = statements_[kAll];
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) == SQLITE_NULL) continue;  // an edited file; no key to report
        // Values that are not 32-bit integers are left out, as HasKey counts them absent.
        if (sqlite3_column_type(statement, 1) != SQLITE_INTEGER) continue;
        const sqlite3_int64 stored = sqlite3_column_int64(statement, 1);
        if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max()) continue;
        all.emplace(ColumnText(statement, 0), static_cast<int>(stored));
    }
    if (rc != SQLITE_DONE) ReportFailure("listing all keys", rc);
    sqlite3_reset(statement);
    for (const auto& [key, value] : unsaved_) all.insert_or_assign(key, value);
    for (const Values& group : groupWrites_)
        for (const auto& [key, value] : group) all.insert_or_assign(key, value);
    return all;
}

void SqliteStore::BeginGroup() {
    groupWrites_.emplace_back();
    if (depth_ == 0) {
        groupFailed_ = false;
        const int rc = Run(kBegin);
        ++depth_;
        if (rc != SQLITE_OK) {
            groupFailed_ = true;
            ReportFailure("BEGIN IMMEDIATE", rc);
        } else if (!WriteUnsaved()) {
            groupFailed_ = true;
        }
        return;
    }
    ++depth_;
    if (groupFailed_) return;
    const int rc = Run(kSavepoint);
    if (rc != SQLITE_OK) {
        groupFailed_ = true;
        ReportFailure("SAVEPOINT", rc);
    }
}

void SqliteStore::CommitGroup() {
    if (depth_ == 0) return;  // only AtomicGroup calls this, always paired; stay safe anyway
    --depth_;
    Values writes = std::move(groupWrites_.back());
    groupWrites_.pop_back();
    if (depth_ > 0) {
        // An inner group's end only merges its savepoint into the outer transaction.
        for (auto& [key, value] : writes) groupWrites_.back().insert_or_assign(key, value);
        if (groupFailed_) return;
        const int rc = Run(kRelease);
        if (rc != SQLITE_OK) {
            groupFailed_ = true;
            ReportFailure("RELEASE", rc);
        }
        return;
    }
    // A failed group's writes wait for the next transaction: the game has already moved on
    // with them, and writing them later one by one could split a transfer.
    auto keepUnsaved = [&] {
        for (auto& [key, value] : writes) unsaved_.insert_or_assign(key, value);
    };
    if (groupFailed_) {
        groupFailed_ = false;
        RollbackIfOpen();
        keepUnsaved();
        return;
    }
    const int rc = Run(kCommit);
    if (rc != SQLITE_OK) {
        ReportFailure("COMMIT", rc);
        RollbackIfOpen();
        keepUnsaved();
        return;
    }
    unsaved_.clear();
    ReportSuccess();
}

void SqliteStore::AbandonGroup() {
    if (depth_ == 0) return;
    --depth_;
    groupWrites_.pop_back();  // an abandoned group's writes never happened, saved or not
    if (depth_ > 0) {
        if (groupFailed_) return;
        // ROLLBACK TO undoes the savepoint's writes but keeps it open; RELEASE then closes it,
        // leaving the outer group's earlier writes standing.
        int rc = Run(kRollbackTo);
        if (rc == SQLITE_OK) rc = Run(kRelease);
        if (rc != SQLITE_OK) {
            groupFailed_ = true;
            ReportFailure("ROLLBACK TO", rc);
        }
        return;
    }
    groupFailed_ = false;
    RollbackIfOpen();
}

}  // namespace eng
