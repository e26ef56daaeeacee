#include "engine/store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The first 32 bits of a WAL file, either byte order of its checksums.
constexpr std::uint32_t kWalMagic = 0x377f0682;
constexpr std::uint32_t kWalMagicMask = 0xfffffffe;
// The database header SQLite writes at the start of page 1. [Units: bytes]
constexpr std::size_t kSqliteHeaderSize = 100;

// A file SQLite wrote whose first bytes were wiped: all zeros where its header was. What
// `truncate -s 0` of a running save leaves once SQLite writes later pages back into it.
bool HeaderWiped(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char bytes[kSqliteHeaderSize] = {};
    in.read(bytes, sizeof bytes);
    if (static_cast<std::size_t>(in.gcount()) != sizeof bytes) return false;
    for (char b : bytes)
        if (b != 0) return false;
    return true;
}

bool IsWal(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (in.gcount() != sizeof bytes) return false;
    const std::uint32_t magic = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                std::uint32_t{bytes[2]} << 8 | bytes[3];
    return (magic & kWalMagicMask) == kWalMagic;
}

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
        Connect(true);
    } catch (...) {
        Close();
        ReleaseLock();
        throw;
    }
}

SqliteStore::~SqliteStore() {
    // A group that outlives its store (a bug in the caller) never reached the disk, and the
    // safe reading of a transaction nobody finished is that it did not happen.
    groupWrites_.clear();
    if (!dirty_.empty()) {
        // One last try for what failed saves left behind: quitting is when it matters most, and
        // a checkpoint first gives that try all the room the WAL held.
        Checkpoint();
        Flush();
        if (!dirty_.empty())
            log_.Error("save store " + Quoted(path_) + ": closing with " + std::to_string(dirty_.size()) +
                       " values the disk could not take; it keeps the last successful save");
    }
    Close();
    // After the connection: the next game may start the moment the lock is free.
    ReleaseLock();
}

void SqliteStore::Connect(bool load) {
    if (path_.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path_.parent_path(), ec);
        if (ec)
            throw std::runtime_error("cannot create the directory of the save store " + Quoted(path_) + ": " +
                                     ec.message());
    }
    if (lockFd_ < 0) TakeLock();
    MoveOrphanWalAside();

    std::string problem = OpenAndCheck();
    if (problem.empty()) {
        Prepare();
        if (load) problem = LoadAll();
    }
    if (!problem.empty()) {
        Close();
        const fs::path aside = MoveAside();
        log_.Error("save store " + Quoted(path_) + " is not a valid Idle Park store (" + problem +
                   "); moved it aside to " + Quoted(aside) + " and started a fresh store at " + Quoted(path_));
        values_.clear();
        problem = OpenAndCheck();
        if (!problem.empty())
            throw std::runtime_error("the fresh save store " + Quoted(path_) + " is not valid either: " + problem);
        Prepare();
    }
    pageSize_ = 0;
    Query(db_, "PRAGMA page_size", [&](sqlite3_stmt* statement) { pageSize_ = sqlite3_column_int64(statement, 0); });
    const char* wal = sqlite3_filename_wal(sqlite3_db_filename(db_, "main"));
    walPath_ = wal ? wal : path_.string() + "-wal";
    identity_ = {};
    RecordIdentity();
}

void SqliteStore::Prepare() {
    static constexpr const char* kSql[kStatementCount] = {
        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        "SELECT key, value FROM kv",
        // IMMEDIATE takes the write lock up front, so a batch never fails half-way because
        // another connection started writing between our first read and first write.
        "BEGIN IMMEDIATE",
        "COMMIT",
        "ROLLBACK",
        "PRAGMA page_count",
    };
    for (int i = 0; i < kStatementCount; ++i) {
        const int rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr);
        if (rc != SQLITE_OK) ThrowCannotOpen(std::string("cannot prepare \"") + kSql[i] + "\"", rc);
    }
}

std::string SqliteStore::LoadAll() {
    sqlite3_stmt* statement = statements_[kAll];
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) == SQLITE_NULL) continue;  // an edited file; no key to report
        const std::string key = ColumnText(statement, 0);
        if (sqlite3_column_type(statement, 1) == SQLITE_INTEGER) {
            const sqlite3_int64 stored = sqlite3_column_int64(statement, 1);
            if (stored >= std::numeric_limits<int>::min() && stored <= std::numeric_limits<int>::max()) {
                values_.insert_or_assign(key, static_cast<int>(stored));
                continue;
            }
        }
        // Only an edited file gets here (SetInt writes 32-bit integers). Reading the default
        // keeps the game's arithmetic in range; the warning tells whoever edited it.
        log_.Warning("save store " + Quoted(path_) + ": the value of key '" + key +
                     "' is not a 32-bit integer; it reads as unset");
    }
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE) return {};
    // Damage quick_check did not see still makes the file damaged, not unreadable.
    if (IsContentError(rc)) return std::string("SELECT key, value FROM kv: ") + sqlite3_errmsg(db_);
    ThrowCannotOpen("cannot read the saved values", rc);
}

void SqliteStore::TakeLock() {
    // The database file itself, opened (and created when missing) before SQLite sees it: a lock
    // on a name of its own ("<path>.lock") would let a symlink or a hard link to the same save
    // run a second game on it. flock, not fcntl: SQLite's own fcntl locks on the same file
    // belong to the process and would merge with ours, and closing any descriptor of the file
    // would drop them; flock locks belong to this one open file.
    lockFd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (lockFd_ < 0) {
        const int error = errno;
        throw std::runtime_error("save store " + Quoted(path_) + ": cannot open: unable to open database file: " +
                                 std::strerror(error));
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ReleaseLock();
        if (error == EWOULDBLOCK) throw StoreInUse("save " + Quoted(path_) + " is in use by another running game");
        throw std::runtime_error("save store " + Quoted(path_) + ": cannot lock it: " + std::strerror(error));
    }
}

void SqliteStore::ReleaseLock() noexcept {
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    lockFd_ = -1;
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
    if (version > kSchemaVersion) {
        // A good save, only not for this build: moving it aside would start the player over
        // and leave the newer build to find a fresh park in its place.
        Close();
        throw StoreTooNew("save " + Quoted(path_) + " was written by a newer Idle Park; this build reads version " +
                          std::to_string(kSchemaVersion) + " and the save is version " + std::to_string(version) +
                          ". It was left as it is: play it with the newer build, or choose another file with --save");
    }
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
    // No other program leaves zeros where the header was with SQLite's WAL beside them: this is
    // a save of ours that was emptied (`truncate -s 0`) while the game ran, damaged, not foreign.
    if (!header.sqlite && HeaderWiped(path_) && IsWal(path_.string() + "-wal")) return;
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
    // A small disk must hold the WAL: checkpoint early and cut the file back afterwards.
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kJournalSizeLimitBytes);
    result = Query(db_, limit.c_str());
    if (result.code != SQLITE_OK) ThrowCannotOpen("cannot set journal_size_limit", result.code);
    sqlite3_wal_autocheckpoint(db_, kWalAutocheckpointPages);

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

fs::path SqliteStore::MoveAside(bool withMainFile) {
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
    if (!withMainFile) return target;
    if (Exists(path_)) move(path_, target);
    // The lock went with the file it is on; whatever is at the path now gets it.
    ReleaseLock();
    TakeLock();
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



bool SqliteStore::DiskFull(int resultCode) const {
    // A full disk shows as SQLITE_FULL on a write, but growing the -shm file fails as an I/O
    // error (SQLite code 4874), and other I/O errors carry ENOSPC underneath.
    if ((resultCode & 0xff) == SQLITE_FULL || resultCode == SQLITE_IOERR_SHMSIZE) return true;
    if ((resultCode & 0xff) != SQLITE_IOERR || !db_) return false;
    const int error = sqlite3_system_errno(db_);
    return error == ENOSPC || error == EDQUOT;
}

std::string SqliteStore::Describe(int resultCode) const {
    // The connection's message is the precise one ("unable to open database file"), when it
    // has one; a check of our own that failed (read-only) has only the code's text.
    const std::string message =
        db_ && sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errmsg(db_) : sqlite3_errstr(resultCode);
    const std::string code = "SQLite code " + std::to_string(resultCode);
    if (DiskFull(resultCode)) return "the disk is full (" + message + ", " + code + ")";
    return message + " (" + code + ")";
}

void SqliteStore::ThrowCannotOpen(std::string_view what, int resultCode) {
    const std::string message = "save store " + Quoted(path_) + ": " + std::string(what) + ": " + Describe(resultCode);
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
    // ROLLBACK would only add an error. A failed rollback leaves nothing to do: SQLite rolls
    // back a transaction it cannot finish when the next one begins.
    if (!sqlite3_get_autocommit(db_)) Run(kRollback);
}

void SqliteStore::ReportFailure(std::string_view what, const std::string& description) {
    // A full disk fails every write of every frame; one line says it, thousands would bury it.
    if (failing_) return;
    failing_ = true;
    log_.Error("save store " + Quoted(path_) + ": " + std::string(what) + " failed: " + description +
               "; the disk keeps the last successful save, and the game keeps its own state to write with the next "
               "save; further failures are not logged until a save succeeds again");
}

void SqliteStore::ReportSuccess() {
    if (!failing_) return;
    failing_ = false;
    log_.Info("save store " + Quoted(path_) + ": saving works again");
}

const int* SqliteStore::Find(std::string_view key) const {
    for (auto group = groupWrites_.rbegin(); group != groupWrites_.rend(); ++group)
        if (auto it = group->find(key); it != group->end()) return &it->second;
    if (auto it = values_.find(key); it != values_.end()) return &it->second;
    return nullptr;
}

int SqliteStore::GetInt(std::string_view key, int defaultValue) {
    const int* value = Find(key);
    return value ? *value : defaultValue;
}

bool SqliteStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

std::map<std::string, int> SqliteStore::All() {
    std::map<std::string, int> all(values_.begin(), values_.end());
    for (const Values& group : groupWrites_)
        for (const auto& [key, value] : group) all.insert_or_assign(key, value);
    return all;
}

void SqliteStore::SetInt(std::string_view key, int value) {
    if (!groupWrites_.empty()) {
        groupWrites_.back().insert_or_assign(std::string(key), value);
        return;
    }
    // Looked up before inserting: a park writes the same few keys all the time, and a
    // std::string made for each write would cost more than the map.
    if (auto it = values_.find(key); it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(key), value);
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
    Flush();
}

void SqliteStore::SetIntWithNextCommit(std::string_view key, int value) {
    if (!groupWrites_.empty()) {
        groupWrites_.back().insert_or_assign(std::string(key), value);
        return;
    }
    if (auto it = values_.find(key); it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(key), value);
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void SqliteStore::BeginGroup() { groupWrites_.emplace_back(); }

void SqliteStore::CommitGroup() {
    if (groupWrites_.empty()) return;  // only AtomicGroup calls this, always paired; stay safe anyway
    Values writes = std::move(groupWrites_.back());
    groupWrites_.pop_back();
    if (!groupWrites_.empty()) {
        // An inner group's end is no commit: its writes join the outer group's.
        for (auto& [key, value] : writes) groupWrites_.back().insert_or_assign(key, value);
        return;
    }
    for (auto& [key, value] : writes) {
        dirty_.insert(key);
        values_.insert_or_assign(key, value);
    }
    Flush();
}

void SqliteStore::AbandonGroup() {
    // An abandoned group's writes never happened; none of them reached the disk.
    if (!groupWrites_.empty()) groupWrites_.pop_back();
}

// ---- commits ------------------------------------------------------------------------------

void SqliteStore::Flush() {
    if (dirty_.empty()) return;
    if (db_) CheckFiles();
    if (!db_) {
        // A fresh file could not be made after the old one went: try again with every commit.
        try {
            Connect(false);
        } catch (const std::exception& e) {
            ReportFailure("starting a fresh save file", e.what());
            return;
        }
        for (const auto& [key, value] : values_) dirty_.insert(key);
    }
    std::string failure;
    const sqlite3_int64 lastRow = sqlite3_last_insert_rowid(db_);
    int rc = WriteDirty(failure);
    if (rc != SQLITE_OK && DiskFull(rc)) {
        // The room a small disk lacks is mostly the WAL's: a TRUNCATE checkpoint copies it into
        // the database and cuts it to nothing, after which the same batch may well fit.
        Checkpoint();
        rc = WriteDirty(failure);
    }
    if (rc != SQLITE_OK) {
        ReportFailure("saving", failure);
        return;
    }
    dirty_.clear();
    ReportSuccess();
    // Only a new row adds pages (an update rewrites a few bytes in place), and asking costs a
    // statement and a stat: asked after inserts only.
    if (sqlite3_last_insert_rowid(db_) != lastRow && DatabaseOutgrewItsFile())
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

bool SqliteStore::DatabaseOutgrewItsFile() {
    // New keys add pages now and then, and the database file grows only when a checkpoint
    // copies them there. Left to the usual threshold, a fresh park's file stays a page or two
    // long while the WAL fills: on a full disk the checkpoint then has no room to grow the file
    // and cannot empty the WAL either. Checkpointed as soon as a page is added, the file has
    // the size it needs, and a checkpoint on a full disk only ever frees room.
    sqlite3_int64 pages = 0;
    if (sqlite3_step(statements_[kPageCount]) == SQLITE_ROW) pages = sqlite3_column_int64(statements_[kPageCount], 0);
    sqlite3_reset(statements_[kPageCount]);
    struct stat file {};
    if (pageSize_ <= 0 || ::fstat(lockFd_, &file) != 0) return false;
    return pages > file.st_size / pageSize_;
}

int SqliteStore::WriteDirty(std::string& failure) {
    // One row is a transaction of its own without BEGIN and COMMIT around it.
    const bool single = dirty_.size() == 1;
    int rc = single ? SQLITE_OK : Run(kBegin);
    for (auto key = dirty_.begin(); rc == SQLITE_OK && key != dirty_.end(); ++key) {
        sqlite3_stmt* statement = statements_[kSet];
        BindKey(statement, *key);
        sqlite3_bind_int(statement, 2, values_.find(*key)->second);
        rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK && !single) rc = Run(kCommit);
    if (rc == SQLITE_OK) return rc;
    // Described before the rollback, which replaces the connection's message.
    failure = Describe(rc);
    RollbackIfOpen();
    return rc;
}

int SqliteStore::Checkpoint() {
    if (!db_) return SQLITE_MISUSE;
    return sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// ---- files changed under the game ---------------------------------------------------------

void SqliteStore::RecordIdentity() {
    struct stat own {};
    if (::fstat(lockFd_, &own) == 0) {
        identity_.device = own.st_dev;
        identity_.inode = own.st_ino;
        identity_.hadHeader = own.st_size >= static_cast<off_t>(kSqliteHeaderSize);
    }
    struct stat wal {};
    if (::stat(walPath_.c_str(), &wal) == 0) {
        identity_.walKnown = true;
        identity_.walDevice = wal.st_dev;
        identity_.walInode = wal.st_ino;
    }
}

void SqliteStore::CheckFiles() {
    // Two stat calls per commit: far cheaper than the commit, and the only way to learn that
    // the file SQLite writes to is no longer the one a restart will read.
    struct stat atPath {};
    if (::stat(path_.c_str(), &atPath) != 0) return Rebuild("the save file was deleted", Remains::kMoveAll);
    if (atPath.st_dev != identity_.device || atPath.st_ino != identity_.inode)
        return Rebuild("the save file was replaced", Remains::kMoveAll);
    if (atPath.st_size >= static_cast<off_t>(kSqliteHeaderSize))
        identity_.hadHeader = true;
    else if (identity_.hadHeader)
        return Rebuild("the save file was emptied", Remains::kMoveAll);
    // The WAL holds every commit since the last checkpoint; while the game runs SQLite never
    // deletes or replaces it, so a change is another program's, and a kill would lose them.
    struct stat wal {};
    const bool walThere = ::stat(walPath_.c_str(), &wal) == 0;
    if (!identity_.walKnown) {
        if (walThere) RecordIdentity();
        return;
    }
    // The -shm left behind is only an index: SQLite rebuilds it from whatever WAL it finds.
    if (!walThere) return Rebuild("the save's -wal file was deleted", Remains::kKeep);
    if (wal.st_dev != identity_.walDevice || wal.st_ino != identity_.walInode)
        // What now has the -wal's name must not be replayed into the save as if it were ours.
        return Rebuild("the save's -wal file was replaced", Remains::kMoveCompanions);
}

void SqliteStore::Rebuild(const std::string& what, Remains remains) {
    // Nothing of the old connection may reach the files at the path any more: its WAL may be
    // gone, and its database may be someone else's now.
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
    std::string message = "save store " + Quoted(path_) + ": " + what + " by another program while the game ran";
    try {
        const bool companions = Exists(path_.string() + "-wal") || Exists(path_.string() + "-shm");
        const bool main = remains == Remains::kMoveAll && Exists(path_);
        if (remains != Remains::kKeep && (main || companions)) {
            const fs::path aside = MoveAside(remains == Remains::kMoveAll);
            message += "; moved what was left to " + Quoted(main ? aside : fs::path(aside.string() + "-*"));
        }
        Connect(false);
        message += std::string("; writing the whole park again to ") +
                   (remains == Remains::kMoveAll ? "a fresh file at " : "") + Quoted(path_);
    } catch (const std::exception& e) {
        Close();
        message += std::string("; a fresh file cannot be started (") + e.what() + "), the next save tries again";
    }
    log_.Error(message);
    for (const auto& [key, value] : values_) dirty_.insert(key);
}

}  // namespace eng
