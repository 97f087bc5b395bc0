// Where the scores are kept: an SQLite file by default, a PostgreSQL database when the service is
// given a postgresql:// URL. Both hold the same table, made by the same migrations; every query
// takes its values as bound parameters, never as text spliced into SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gf::scores {

// A score the service has computed, to be stored.
struct NewScore {
    std::string submissionId;  // the client's idempotency key
    std::string mode, deal, name;
    long score = 0;
    std::string moves;  // the move list as JSON, so that a stored score can be replayed again
    std::string at;     // when it arrived, UTC, "2027-01-02T10:00:00Z"
};

struct StoredScore {
    std::int64_t seq = 0;  // the order of arrival; of equal scores the earlier ranks first
    NewScore score;
};

struct RankedScore {
    long rank = 0;
    std::string name;
    long score = 0;
    std::string at;
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;
    // Stores `score` unless a score of the same submission id is there. Returns what is stored
    // under that id (this score, or the one that came first) and whether it is new. The new
    // score is committed before this returns.
    virtual std::pair<StoredScore, bool> add(const NewScore& score) = 0;
    // 1 + the scores on the same board that rank above `stored`.
    virtual long rankOf(const StoredScore& stored) = 0;
    // The best `limit` scores of a board, best first, of equal ones the earlier first.
    virtual std::vector<RankedScore> top(const std::string& mode, const std::string& deal, int limit) = 0;
    // Throws when the store cannot answer.
    virtual void check() = 0;
    // "sqlite" or "postgresql".
    virtual const char* kind() const = 0;
};

// Opens (making and migrating as needed) the store at `where`: a postgresql:// or postgres:// URL,
// else the path of an SQLite file. `connections` is the most a PostgreSQL store opens at once.
// Throws std::runtime_error with one line on failure.
std::unique_ptr<ScoreStore> openScoreStore(const std::string& where, int connections);

// The default SQLite file: $XDG_DATA_HOME/glimmerfold-scores/scores.db, else under
// ~/.local/share.
std::string defaultStorePath();

// The migrations both stores run, in order: each is a list of statements, with @KEY@ standing
// for the store's own auto-numbered key column.
struct Migration {
    int version;
    std::vector<std::string> statements;
};
const std::vector<Migration>& migrations();
// The statement with the key column of `keyColumn` in place of @KEY@.
std::string withKeyColumn(std::string statement, const std::string& keyColumn);

}  // namespace gf::scores
