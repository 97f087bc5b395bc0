// The score store in a PostgreSQL database, through libpqxx: a few connections shared by the
// request threads, every query a prepared statement with bound parameters.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/ScoreStore.h"

namespace gf::scores {

class PostgresScoreStore final : public ScoreStore {
public:
    // Connects to `url` (postgresql://user@host:port/database) with up to `connections`
    // connections and brings the schema up to date; throws std::runtime_error with one line when
    // it cannot.
    PostgresScoreStore(const std::string& url, int connections);
    ~PostgresScoreStore() override;

    std::pair<StoredScore, bool> add(const NewScore& score) override;
    long rankOf(const StoredScore& stored) override;
    std::vector<RankedScore> top(const std::string& mode, const std::string& deal, int limit) override;
    void check() override;
    const char* kind() const override { return "postgresql"; }

private:
    // A connection borrowed from the pool for the length of one call; a broken one is replaced.
    class Lease;
    struct Connection;  // a pqxx::connection with the service's statements prepared
    std::unique_ptr<Connection> connect();
    void migrate(Connection& connection);

    std::string url_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0, most_ = 1;
};

}  // namespace gf::scores
