// Choosing the store from the --db argument.
#include <cstdlib>
#include <filesystem>

#include "server/PostgresScoreStore.h"
#include "server/SqliteScoreStore.h"

namespace gf::scores {

// Picks the score store from its address: a PostgreSQL URL opens that database, and any other text
// is taken as the path of an SQLite file, whose folder is made first.
std::unique_ptr<ScoreStore> openScoreStore(const std::string& where, int connections) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        return std::make_unique<PostgresScoreStore>(where, connections);
    }
    const std::filesystem::path path(where);
    // A bare name such as scores.db has no parent, so there is no folder to make.
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) throw std::runtime_error("cannot make the folder " + path.parent_path().string() + ": " + error.message());
    }
    return std::make_unique<SqliteScoreStore>(where);
}

std::string defaultStorePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is ignored, and the path under HOME is used.
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".local/share";
    }
    return (base / "glimmerfold-scores" / "scores.db").string();
}

}  // namespace gf::scores
