// The score store in an SQLite file.
#pragma once

#include <mutex>

#include "server/ScoreStore.h"

struct sqlite3;

namespace gf::scores {

class SqliteScoreStore final : public ScoreStore {
public:
    // Opens or makes the file at `path` and brings its schema up to date; throws
    // std::runtime_error with one line when it cannot.
    explicit SqliteScoreStore(const std::string& path);
    ~SqliteScoreStore() override;

    std::pair<StoredScore, bool> add(const NewScore& score) override;
    long rankOf(const StoredScore& stored) override;
    std::vector<RankedScore> top(const std::string& mode, const std::string& deal, int limit) override;
    void check() override;
    const char* kind() const override { return "sqlite"; }

private:
    void migrate();
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace gf::scores
