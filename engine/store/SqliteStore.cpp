// SQLite settings store.
#include "engine/store/SqliteStore.h"

#include <sqlite3.h>

namespace gf {

SqliteStore::SqliteStore(const std::string& path) : path_(path) {}
SqliteStore::~SqliteStore() { close(); }
std::string SqliteStore::defaultPath() { return "settings.db"; }
int SqliteStore::getInt(const std::string&, int defaultValue) { return defaultValue; }
void SqliteStore::setInt(const std::string&, int) {}
std::optional<std::string> SqliteStore::getBytes(const std::string&) { return std::nullopt; }
void SqliteStore::setBytes(const std::string&, const std::string&) {}
void SqliteStore::flush() {}
bool SqliteStore::open(const std::string&) { return false; }
void SqliteStore::close() {}
void SqliteStore::moveAside(const std::string&) {}

}  // namespace gf
