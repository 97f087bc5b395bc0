// SQLite settings store: one table `settings(key TEXT PRIMARY KEY, value)`, integers stored as
// INTEGER and byte strings as BLOB, so the two kinds never read as each other.
//
// Durability: WAL journal with synchronous=FULL; the values waiting are written in one
// transaction, committed and synced to the journal before the write is counted as stored. WAL
// with NORMAL would already survive a killed process (the commit is in the journal file when the
// call returns); FULL also keeps it across a power cut, at one sync of the small journal per
// write. The journal is folded into the file every few pages, so it stays small and, once made,
// is written over in place: a store keeps saving on a disk that fills up later.
//
// The values live in memory (the table is a handful of keys), read once when the file opens.
// A write goes to memory first, then to the file; when the file cannot take it, the key waits
// and every later write, flush or retry tries again, storing all that waits in one transaction.
#include "engine/store/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/core/Log.h"

namespace gf {

namespace {
constexpr const char* kTag = "SqliteStore";
constexpr const char* kUnsaved =
    "progress cannot be saved in this session; the file is left as it is for the next start";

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
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

// A new name in a folder lasts a power cut only once the folder itself is synced.
void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems cannot sync a folder; the name then lasts as long as they let it
    ::close(fd);
}

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Damage is what SQLite proves about the file's contents; busy is another program holding it;
// everything else (full, I/O error, cannot open, read-only, no memory) is a fault of the moment.
enum class Kind { Ok, Damaged, InUse, Fault };
Kind kindOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE: return Kind::Ok;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return Kind::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Kind::InUse;
        default: return Kind::Fault;
    }
}

std::string messageOf(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

// Runs a statement and keeps the first column of its first row; the result code of the run.
int firstText(sqlite3* db, const char* sql, std::string& text) {
    text.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        if (first) text = t ? reinterpret_cast<const char*>(t) : "";
        else text += " (and more)";  // a healthy check answers exactly one row "ok"
        first = false;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Every value of the table: integers in range and byte strings; values of other kinds are what
// the game would not read either. A file without the table is a new, empty store.
Kind loadAll(sqlite3* db, std::map<std::string, StoredValue>& out, std::string& why) {
    out.clear();
    std::string tables;
    int rc = firstText(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'", tables);
    if (rc != SQLITE_OK) return why = messageOf(db, rc), kindOf(rc);
    if (tables == "0") return Kind::Ok;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        why = messageOf(db, rc);
        // The table is there but is not ours: the file is proven not to be a settings store.
        return (rc & 0xff) == SQLITE_ERROR ? Kind::Damaged : kindOf(rc);
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        std::string key(k, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(st, 1);
            if (v >= INT_MIN && v <= INT_MAX) out[key] = static_cast<int>(v);
        } else if (sqlite3_column_type(st, 1) == SQLITE_BLOB) {
            const void* data = sqlite3_column_blob(st, 1);
            int size = sqlite3_column_bytes(st, 1);
            out[key] = size > 0 ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return why = messageOf(db, rc), kindOf(rc);
    return Kind::Ok;
}

// "file:" URI of a path, with the characters a URI gives meaning to escaped.
std::string fileUri(const std::string& path) {
    std::string out = "file:";
    for (unsigned char c : path) {
        if (c == '?' || c == '#' || c == '%' || c < ' ' || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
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
    std::string why;
    if (!fileExists(path_) && !createFile(why)) {
        // No file and none can be made (no folder, a plain file where the folder should be): the
        // values start empty, as for a new player, and go into a file once one can be made.
        startFailing(why);
        return;
    }
    Outcome opened = connect(true, why);
    if (opened == Outcome::Ok) return;
    if (opened == Outcome::Damaged) {
        moveAside(why);
        values_.clear();
        if (!createFile(why) || connect(true, why) != Outcome::Ok) startFailing(why);
        return;
    }
    if (opened == Outcome::InUse) {
        becomeForeign("settings file " + path_ + " is in use by another program: " + kUnsaved);
        return;
    }
    // A fault of the moment: the file stays as it is. Its values can often still be read.
    std::string readWhy;
    if (readWithoutLocks(readWhy)) {
        startFailing(why);
        return;
    }
    becomeForeign("cannot read the settings file " + path_ + " (" + why + "): " + kUnsaved);
}

SqliteStore::~SqliteStore() {
    if (!pending_.empty()) storeWaiting();
    if (!pending_.empty() && tie_ == Tie::File)
        logPrint(LogPriority::Warn, kTag, "%zu settings could not be saved to %s", pending_.size(), path_.c_str());
    closeDb();
}

SqliteStore::Outcome SqliteStore::connect(bool loadValues, std::string& why) {
    closeDb();
    auto failed = [&](int rc) {
        why = messageOf(db_, rc);
        closeDb();
        switch (kindOf(rc)) {
            case Kind::Damaged: return Outcome::Damaged;
            case Kind::InUse: return Outcome::InUse;
            default: return Outcome::Fault;
        }
    };
    // The file is made by createFile, never here: SQLite must not make one in a folder we did
    // not check.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 250);
    // Until the file has passed its check, closing must not fold the journal into it: a
    // damaged file and its journal are moved aside exactly as they were found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::string text;
    // One game at a time: the first read takes a lock that is kept until the file is closed, so
    // a second game on the same file cannot read it (and cannot write a stale profile over this
    // one's). It also keeps the journal's index in memory: no shared-memory file is needed.
    if ((rc = firstText(db_, "PRAGMA locking_mode=EXCLUSIVE", text)) != SQLITE_OK) return failed(rc);
    // The check comes first: switching the journal rewrites the file's header, and a damaged
    // file must reach its place aside unchanged.
    if ((rc = firstText(db_, "PRAGMA quick_check", text)) != SQLITE_OK) return failed(rc);
    if (text != "ok") {
        why = "its check failed: " + text;
        closeDb();
        return Outcome::Damaged;
    }
    // The table is read before the journal is switched too: a file whose table is not ours is
    // damaged, and goes aside as it was found.
    if (loadValues) {
        std::map<std::string, StoredValue> loaded;
        Kind k = loadAll(db_, loaded, why);
        if (k != Kind::Ok) {
            closeDb();
            return k == Kind::Damaged ? Outcome::Damaged : k == Kind::InUse ? Outcome::InUse : Outcome::Fault;
        }
        values_ = std::move(loaded);
    }
    if ((rc = firstText(db_, "PRAGMA journal_mode=WAL", text)) != SQLITE_OK) return failed(rc);
    if (text != "wal") {
        why = sqlite3_db_readonly(db_, "main") == 1 ? "the file is read-only" : "the journal cannot be made";
        closeDb();
        return Outcome::Fault;
    }
    if ((rc = firstText(db_, "PRAGMA synchronous=FULL", text)) != SQLITE_OK) return failed(rc);
    if ((rc = firstText(db_, "PRAGMA wal_autocheckpoint=8", text)) != SQLITE_OK) return failed(rc);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // A journal left by a crash is folded into the file and emptied before anything is written:
    // its last transaction may end within a sector, and a new one appended there would share that
    // sector with it, which a disk that loses power while writing may garble whole. (When the
    // disk is full the fold may fail; the journal then stays as it is, still sound.)
    struct stat wal {};
    if (::stat((path_ + "-wal").c_str(), &wal) == 0 && wal.st_size > 0)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    rememberIdentity();
    return Outcome::Ok;
}

// When the file cannot be opened for writing (a full disk, a folder without write permission),
// its values can still be read as long as the journal holds nothing: the main file then has
// them all. A failure here proves nothing about the file.
bool SqliteStore::readWithoutLocks(std::string& why) {
    struct stat wal {};
    if (::stat((path_ + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) {
        why = "its journal cannot be read";
        return false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2((fileUri(path_) + "?immutable=1").c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    std::map<std::string, StoredValue> loaded;
    bool ok = rc == SQLITE_OK && loadAll(db, loaded, why) == Kind::Ok;
    if (rc != SQLITE_OK) why = messageOf(db, rc);
    sqlite3_close_v2(db);
    if (!ok) return false;
    values_ = std::move(loaded);
    rememberIdentity();
    return true;
}

// Makes a new, empty file (mode 0600, which SQLite gives its journal too).
bool SqliteStore::createFile(std::string& why) {
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::string("cannot make the file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
        haveIdentity_ = true;
    }
    ::close(fd);
    syncFolder(folderOf(path_));
    return true;
}

void SqliteStore::rememberIdentity() {
    struct stat st {};
    haveIdentity_ = ::stat(path_.c_str(), &st) == 0;
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

// Whether the path still names the file that was opened (its folder may have been removed, or
// the file replaced, while the game ran).
bool SqliteStore::sameFileAsOpened() const {
    struct stat st {};
    return haveIdentity_ && ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

// Opens the file again for writing. A file that is gone is made anew and given every value;
// a different file in its place is not ours to write over.
bool SqliteStore::reopen() {
    closeDb();
    std::string why;
    if (!fileExists(path_)) {
        makeFolders(folderOf(path_));
        if (!createFile(why)) return startFailing(why), false;
        markAllWaiting();
    } else if (!sameFileAsOpened()) {
        becomeForeign("another settings file has taken the place of " + path_ + ": " + kUnsaved);
        return false;
    }
    Outcome opened = connect(false, why);
    if (opened == Outcome::Damaged) {
        moveAside(why);
        if (!createFile(why)) return startFailing(why), false;
        markAllWaiting();
        opened = connect(false, why);
    }
    if (opened == Outcome::InUse) {
        becomeForeign("settings file " + path_ + " is in use by another program: " + kUnsaved);
        return false;
    }
    if (opened != Outcome::Ok) return startFailing(why), false;
    return true;
}

void SqliteStore::markAllWaiting() {
    for (const auto& entry : values_) pending_[entry.first] = ++writes_;
}

// Stores every waiting value; true when nothing waits any more.
bool SqliteStore::storeWaiting() {
    if (tie_ == Tie::Foreign) return false;
    if (pending_.empty() && !failing_) return true;
    // Two rounds: a file removed during a write is made anew and written again, whole.
    for (int round = 0; round < 2; ++round) {
        if ((!db_ || !sameFileAsOpened()) && !reopen()) return false;
        std::string why;
        Outcome outcome = Outcome::Ok;
        if (!pending_.empty() && !writeWaiting(why, outcome)) {
            mustSync_ = true;
            closeDb();
            if (outcome == Outcome::Damaged) {
                // Proven damage while playing: the values in memory are whole, so the damaged
                // file goes aside and a fresh one is given all of them.
                moveAside(why);
                markAllWaiting();
                continue;
            }
            startFailing(why);
            return false;
        }
        if (!sameFileAsOpened()) {
            closeDb();
            continue;
        }
        // After a failed write the journal may hold frames that were written but never synced
        // (a failed sync, a half-written transaction the next opening took in): values equal to
        // those then change no page, so their commit syncs nothing. A full checkpoint syncs the
        // journal and the file before anything counts as stored.
        if (mustSync_) {
            int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                why = messageOf(db_, rc);
                closeDb();
                startFailing(why);
                return false;
            }
            mustSync_ = false;
        }
        std::vector<std::pair<std::uint64_t, std::string>> order;
        order.reserve(pending_.size());
        for (const auto& [key, n] : pending_) order.emplace_back(n, key);
        std::sort(order.begin(), order.end());
        pending_.clear();
        if (failing_) {
            failing_ = false;
            logPrint(LogPriority::Info, kTag, "progress is saved to %s again", path_.c_str());
        }
        for (const auto& entry : order) tellStored(entry.second, values_[entry.second]);
        return true;
    }
    startFailing("the file disappeared while it was written");
    return false;
}

bool SqliteStore::writeWaiting(std::string& why, Outcome& outcome) {
    auto failed = [&](int rc) {
        why = messageOf(db_, rc);
        Kind k = kindOf(rc);
        outcome = k == Kind::Damaged ? Outcome::Damaged : Outcome::Fault;
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    if (!upsert_) {
        rc = sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
        rc = sqlite3_prepare_v2(db_,
                                "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                -1, &upsert_, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }
    for (const auto& entry : pending_) {
        const std::string& key = entry.first;
        const StoredValue& value = values_[key];
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const int* v = std::get_if<int>(&value)) {
            sqlite3_bind_int64(upsert_, 2, *v);
        } else {
            const std::string& bytes = std::get<std::string>(value);
            // A zero-length blob still has to read back as bytes, not as NULL.
            if (bytes.empty())
                sqlite3_bind_zeroblob(upsert_, 2, 0);
            else
                sqlite3_bind_blob64(upsert_, 2, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (rc != SQLITE_DONE) return failed(rc);
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    return true;
}

void SqliteStore::closeDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteStore::moveAside(const std::string& why) {
    closeDb();
    haveIdentity_ = false;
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

void SqliteStore::startFailing(const std::string& why) {
    if (failing_) return;
    failing_ = true;
    logPrint(LogPriority::Warn, kTag,
             "progress cannot be saved to %s right now (%s); the game plays on and saves it as soon as it can",
             path_.c_str(), why.c_str());
}

void SqliteStore::becomeForeign(const std::string& message) {
    closeDb();
    pending_.clear();
    if (tie_ == Tie::Foreign) return;
    tie_ = Tie::Foreign;
    failing_ = true;
    logPrint(LogPriority::Warn, kTag, "%s", message.c_str());
}

bool SqliteStore::isPersistent() const { return tie_ == Tie::File && db_ && !failing_; }

bool SqliteStore::savingFails() const { return failing_ || tie_ == Tie::Foreign; }

bool SqliteStore::retrySaving() { return storeWaiting(); }

int SqliteStore::getInt(const std::string& key, int defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

std::optional<std::string> SqliteStore::getBytes(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const std::string* v = std::get_if<std::string>(&it->second);
    if (!v) return std::nullopt;
    return *v;
}

void SqliteStore::set(const std::string& key, StoredValue value) {
    values_[key] = std::move(value);
    if (tie_ == Tie::Foreign) return;
    pending_[key] = ++writes_;
    storeWaiting();
}

void SqliteStore::setInt(const std::string& key, int value) { set(key, value); }

void SqliteStore::setBytes(const std::string& key, const std::string& bytes) { set(key, bytes); }

void SqliteStore::flush() {
    storeWaiting();
    if (db_ && !failing_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace gf
