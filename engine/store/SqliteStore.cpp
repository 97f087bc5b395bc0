// SQLite settings store: one table `settings(key TEXT PRIMARY KEY, value)`, integers stored as
// INTEGER and byte strings as BLOB, so the two kinds never read as each other.
//
// Durability: WAL journal with synchronous=FULL, and no explicit transactions, so every write
// is its own transaction, committed and synced to the journal before the call returns. WAL with
// NORMAL would already survive a killed process (the commit is in the journal file when the call
// returns); FULL also keeps it across a power cut, at one sync of the small journal per write.
#include "engine/store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"

namespace gf {

namespace {
constexpr const char* kTag = "SqliteStore";

bool fileExists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Makes every missing folder of `dir` with mode 0700.
void makeFolders(const std::string& dir) {
    if (dir.empty()) return;
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        std::string part = dir.substr(0, pos);
        if (!part.empty() && !fileExists(part)) ::mkdir(part.c_str(), 0700);
    }
}

std::string folderOf(const std::string& file) {
    auto slash = file.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

// Runs one statement that returns nothing of interest.
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The single text a pragma answers ("" when it answers nothing or fails).
std::string pragmaText(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        if (const unsigned char* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
        // A healthy check answers exactly one row "ok"; more rows are problems.
        if (sqlite3_step(st) == SQLITE_ROW) out += " (and more)";
    }
    sqlite3_finalize(st);
    return out;
}

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}
}  // namespace

std::string SqliteStore::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values of XDG_DATA_HOME are to be ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/glimmerfold/settings.db";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/glimmerfold/settings.db";
    return "glimmerfold-settings.db";
}

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    makeFolders(folderOf(path_));
    std::string problem;
    if (open(path_)) {
        persistent_ = true;
        return;
    }
    problem = db_ ? sqlite3_errmsg(db_) : "cannot open";
    int code = db_ ? (sqlite3_errcode(db_) & 0xff) : SQLITE_CANTOPEN;
    close();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        // Another program holds the file; it is not damaged, so it is left alone.
        logPrint(LogPriority::Warn, kTag, "settings file %s is in use by another program; settings are kept only until the game ends",
                 path_.c_str());
        if (!open(":memory:")) close();
        return;
    }
    if (fileExists(path_)) {
        moveAside(problem);
        if (open(path_)) {
            persistent_ = true;
            return;
        }
        close();
    }
    // Not even a fresh file: keep the values for this session only.
    logPrint(LogPriority::Warn, kTag, "cannot create the settings file %s; settings are kept only until the game ends",
             path_.c_str());
    if (!open(":memory:")) close();
}

SqliteStore::~SqliteStore() { close(); }

bool SqliteStore::open(const std::string& file) {
    bool onDisk = file != ":memory:";
    if (onDisk && !fileExists(file)) {
        // Made by us first so it (and the journal files SQLite gives the same mode) is 0600.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
    if (onDisk) {
        // Until the file has passed its check, closing must not fold the journal into it: a
        // damaged file and its journal are moved aside exactly as they were found.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The check comes first: switching the journal rewrites the file's header, and a damaged
        // file must reach its place aside unchanged.
        if (pragmaText(db_, "PRAGMA quick_check") != "ok") return false;
        if (pragmaText(db_, "PRAGMA journal_mode=WAL") != "wal") return false;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    if (!exec(db_, "PRAGMA synchronous=FULL")) return false;
    if (!exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID"))
        return false;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &select_, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK)
        return false;
    return true;
}

void SqliteStore::close() {
    if (select_) sqlite3_finalize(select_);
    if (upsert_) sqlite3_finalize(upsert_);
    select_ = upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteStore::moveAside(const std::string& why) {
    std::string base = path_ + ".damaged-" + timeStamp();
    std::string aside = base;
    for (int n = 1; fileExists(aside) || fileExists(aside + "-wal"); ++n) aside = base + "-" + std::to_string(n);
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        // It cannot be moved; take it out of the way so a fresh store can be made.
        logPrint(LogPriority::Warn, kTag, "settings file %s is damaged (%s) and cannot be moved aside (%s); starting afresh",
                 path_.c_str(), why.c_str(), std::strerror(errno));
        ::unlink(path_.c_str());
        ::unlink((path_ + "-wal").c_str());
        ::unlink((path_ + "-shm").c_str());
        return;
    }
    // The journal belongs to the damaged file; it goes with it.
    for (const char* side : {"-wal", "-shm"}) {
        std::string from = path_ + side;
        if (fileExists(from)) ::rename(from.c_str(), (aside + side).c_str());
    }
    movedAside_ = aside;
    logPrint(LogPriority::Warn, kTag, "settings file %s was damaged (%s); moved it to %s and started a fresh one",
             path_.c_str(), why.c_str(), aside.c_str());
}

int SqliteStore::getInt(const std::string& key, int defaultValue) {
    if (!select_) return defaultValue;
    int result = defaultValue;
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_type(select_, 0) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(select_, 0);
        if (v >= INT_MIN && v <= INT_MAX) result = static_cast<int>(v);
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return result;
}

std::optional<std::string> SqliteStore::getBytes(const std::string& key) {
    if (!select_) return std::nullopt;
    std::optional<std::string> result;
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_type(select_, 0) == SQLITE_BLOB) {
        const void* data = sqlite3_column_blob(select_, 0);
        int size = sqlite3_column_bytes(select_, 0);
        result = size > 0 ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return result;
}

void SqliteStore::setInt(const std::string& key, int value) {
    if (!upsert_) return;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(upsert_, 2, value);
    if (sqlite3_step(upsert_) != SQLITE_DONE)
        logPrint(LogPriority::Error, kTag, "cannot write \"%s\" to %s: %s", key.c_str(), path_.c_str(), sqlite3_errmsg(db_));
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
}

void SqliteStore::setBytes(const std::string& key, const std::string& bytes) {
    if (!upsert_) return;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // A zero-length blob still has to read back as bytes, not as NULL.
    if (bytes.empty())
        sqlite3_bind_zeroblob(upsert_, 2, 0);
    else
        sqlite3_bind_blob64(upsert_, 2, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(upsert_) != SQLITE_DONE)
        logPrint(LogPriority::Error, kTag, "cannot write \"%s\" to %s: %s", key.c_str(), path_.c_str(), sqlite3_errmsg(db_));
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
}

void SqliteStore::flush() {
    if (!db_ || !persistent_) return;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace gf
