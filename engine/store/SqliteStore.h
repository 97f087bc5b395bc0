// The settings store kept in one SQLite file: one table of keys, WAL journal, every write its own
// committed transaction. A file that cannot be opened or is damaged is moved aside with one
// warning and a fresh store is made.
#pragma once

#include <string>

#include "engine/store/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gf {

class SqliteStore : public SettingsStore {
public:
    // Opens (or creates) the store at `path`; its folder is made (mode 0700) when missing.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // $XDG_DATA_HOME/glimmerfold/settings.db, else ~/.local/share/glimmerfold/settings.db.
    static std::string defaultPath();

    int getInt(const std::string& key, int defaultValue) override;
    void setInt(const std::string& key, int value) override;
    std::optional<std::string> getBytes(const std::string& key) override;
    void setBytes(const std::string& key, const std::string& bytes) override;
    // Checkpoints the journal into the main file.
    void flush() override;

    const std::string& path() const { return path_; }
    // Where a damaged file was moved at opening ("" when it was not).
    const std::string& movedAsideTo() const { return movedAside_; }
    // False when not even a fresh file could be made; the values then live in memory only.
    bool isPersistent() const { return persistent_; }

private:
    bool open(const std::string& file);
    void close();
    void moveAside(const std::string& why);

    std::string path_;
    std::string movedAside_;
    bool persistent_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace gf
