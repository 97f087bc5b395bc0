// Settings files for the reliability tests.
#include "tests/reliability/StoreFiles.h"

#include <sqlite3.h>

#include <cstdlib>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gf::test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("gf_" + tag + "_XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string writeRaw(const std::string& file, const std::vector<std::pair<std::string, RawValue>>& values) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return error;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", -1, &st, nullptr) !=
        SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return error;
    }
    for (const auto& [key, v] : values) {
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        switch (v.type) {
            case RawValue::Integer: sqlite3_bind_int64(st, 2, v.integer); break;
            case RawValue::Real: sqlite3_bind_double(st, 2, v.real); break;
            case RawValue::Text: sqlite3_bind_text(st, 2, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
            case RawValue::Blob:
                if (v.bytes.empty()) sqlite3_bind_zeroblob(st, 2, 0);
                else sqlite3_bind_blob(st, 2, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
                break;
            case RawValue::Null: sqlite3_bind_null(st, 2); break;
        }
        if (sqlite3_step(st) != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    sqlite3_finalize(st);
    // Everything into the main file, so that a copy of the file alone holds it.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return error;
}

std::optional<RawValue> readRaw(const std::string& file, const std::string& key) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<RawValue> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            RawValue v;
            switch (sqlite3_column_type(st, 0)) {
                case SQLITE_INTEGER: v = RawValue::integerValue(sqlite3_column_int64(st, 0)); break;
                case SQLITE_FLOAT: v = RawValue::realValue(sqlite3_column_double(st, 0)); break;
                case SQLITE_TEXT:
                    v = RawValue::text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                   static_cast<std::size_t>(sqlite3_column_bytes(st, 0))));
                    break;
                case SQLITE_BLOB: {
                    const void* p = sqlite3_column_blob(st, 0);
                    int n = sqlite3_column_bytes(st, 0);
                    v = RawValue::blob(n > 0 ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : "");
                    break;
                }
                default: v = RawValue::null(); break;
            }
            out = v;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

void copyTree(const std::string& from, const std::string& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

PlayerData profileFromBytes(const std::string& bytes) {
    char buffer[2048] = {};
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), sizeof buffer));
    PlayerData p;
    std::memcpy(&p, buffer, sizeof p);
    return p;
}

SavedBoards boardsFromBytes(const std::string& bytes) {
    char buffer[2048] = {};
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), sizeof buffer));
    SavedBoards m;
    std::memcpy(&m, buffer, sizeof m);
    return m;
}

PlayerData playedProfile() {
    PlayerData p;
    p.curLevel = 3;
    p.casualMaxScore = 1200;
    p.classicMaxScore = 5000;
    p.surviveMaxScore = 800;
    p.coins = 512;
    p.maxLevel = 3;
    p.itemCount1 = 2;
    p.itemCount2 = 1;
    p.itemCount3 = 0;
    p.initialized = 1;
    return p;
}

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 ? n : fallback;
}

}  // namespace gf::test
