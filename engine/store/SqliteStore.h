// The settings store kept in one SQLite file: one table of keys, WAL journal, every write its own
// committed transaction.
//
// A fault of the machine is not damage. A full disk, a read or write error, a file that another
// game holds, a missing folder or a denied permission leave the file as it is: the values stay in
// memory, the game plays on, and what waits is stored as soon as a write succeeds again. Only
// proven damage (SQLite finds the file corrupt or not a database, or its check fails) moves a
// file aside, with one warning, for a fresh store in its place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/store/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gf {

class SqliteStore : public SettingsStore {
public:
    // Opens (or creates) the store at `path`; its folder is made (mode 0700) when missing.
    explicit SqliteStore(const std::string& path);
    // Stores what still waits, if it can, and closes the file.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // $XDG_DATA_HOME/glimmerfold/settings.db, else ~/.local/share/glimmerfold/settings.db.
    static std::string defaultPath();

    int getInt(const std::string& key, int defaultValue) override;
    void setInt(const std::string& key, int value) override;
    std::optional<std::string> getBytes(const std::string& key) override;
    void setBytes(const std::string& key, const std::string& bytes) override;
    // Stores what waits, then checkpoints the journal into the main file.
    void flush() override;
    bool savingFails() const override;
    bool retrySaving() override;

    const std::string& path() const { return path_; }
    // Where a damaged file was moved ("" when none was).
    const std::string& movedAsideTo() const { return movedAside_; }
    // True while the file is open and holds every value written.
    bool isPersistent() const;
    // Values written but not stored yet.
    std::size_t waiting() const { return pending_.size(); }

private:
    // What an attempt on the file found.
    enum class Outcome { Ok, Damaged, InUse, Fault };
    // Where the values in memory stand towards the file.
    enum class Tie {
        File,     // read from the file (or the file is new): they are written to it, now or later
        Foreign,  // the file could not be read (another game holds it, no permission to read):
                  // nothing is written over it this session
    };

    Outcome connect(bool loadValues, std::string& why);
    bool readWithoutLocks(std::string& why);
    bool createFile(std::string& why);
    bool reopen();
    bool storeWaiting();
    bool writeWaiting(std::string& why, Outcome& outcome);
    void markAllWaiting();
    void set(const std::string& key, StoredValue value);
    bool sameFileAsOpened() const;
    void rememberIdentity();
    void closeDb();
    void moveAside(const std::string& why);
    void startFailing(const std::string& why);
    void becomeForeign(const std::string& message);

    std::string path_;
    std::string movedAside_;
    std::map<std::string, StoredValue> values_;       // every value, as the game sees it
    std::map<std::string, std::uint64_t> pending_;    // keys not stored yet, with their write's number
    std::uint64_t writes_ = 0;
    Tie tie_ = Tie::File;
    bool failing_ = false;
    bool mustSync_ = false;  // a write failed: the journal is synced before the next one counts
    bool haveIdentity_ = false;  // the file's device and inode as it was opened
    dev_t device_ = 0;
    ino_t inode_ = 0;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace gf
