// The score store in PostgreSQL.
#include "server/PostgresScoreStore.h"

#include <pqxx/pqxx>

#include <stdexcept>

namespace gf::scores {

namespace {

// Keeps scores in PostgreSQL through a bounded pool of connections shared between threads. Each
// public call takes a lease, which reuses an idle connection, opens a new one or waits, and runs
// its query in a transaction on it. New connections get their statements prepared before use, and
// the constructor brings the schema up to date through the first lease. The mutex guards the idle
// list and the open count, while queries run outside it.
const char* kColumns = "seq, submission_id, mode, deal, name, score, moves, at";

// Columns are read by position, so the indexes here must follow the order of kColumns.
StoredScore readScore(const pqxx::row& row) {
    StoredScore stored;
    stored.seq = row[0].as<std::int64_t>();
    stored.score.submissionId = row[1].as<std::string>();
    stored.score.mode = row[2].as<std::string>();
    stored.score.deal = row[3].as<std::string>();
    stored.score.name = row[4].as<std::string>();
    stored.score.score = row[5].as<long>();
    stored.score.moves = row[6].as<std::string>();
    stored.score.at = row[7].as<std::string>();
    return stored;
}

// The first line of a database error (libpq's messages run over several).
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

struct PostgresScoreStore::Connection {
    explicit Connection(const std::string& url) : link(url) {}
    pqxx::connection link;
};

class PostgresScoreStore::Lease {
public:
    explicit Lease(PostgresScoreStore& store) : store_(store) {
        std::unique_lock lock(store.mutex_);
        // Waits until a connection is idle or another may be opened. With most_ at 4 and all 4
        // lent out, the caller sleeps until a lease ends.
        store.returned_.wait(lock, [&] { return !store.idle_.empty() || store.open_ < store.most_; });
        if (!store.idle_.empty()) {
            connection_ = std::move(store.idle_.back());
            store.idle_.pop_back();
            return;
        }
        // The place is counted before the lock is released, so other threads cannot exceed the
        // limit while this one connects, and a slow connect does not block them.
        ++store.open_;
        lock.unlock();
        try {
            connection_ = store.connect();
        } catch (...) {
            lock.lock();
            // The destructor does not run when a constructor throws, so the place is given back
            // here and a waiting thread is woken to try it.
            --store.open_;
            store.returned_.notify_one();
            throw;
        }
    }
    ~Lease() {
        std::lock_guard lock(store_.mutex_);
        if (connection_ && connection_->link.is_open()) {
            store_.idle_.push_back(std::move(connection_));
        } else {
            // A closed connection is dropped instead of pooled; the lower count lets a later lease
            // open a fresh one.
            --store_.open_;
        }
        store_.returned_.notify_one();
    }
    pqxx::connection& operator*() { return connection_->link; }
    Connection& held() { return *connection_; }

private:
    PostgresScoreStore& store_;
    std::unique_ptr<Connection> connection_;
};

// The limit is at least 1, since with 0 the first lease would wait forever.
PostgresScoreStore::PostgresScoreStore(const std::string& url, int connections) : url_(url), most_(std::max(1, connections)) {
    Lease lease(*this);
    migrate(lease.held());
}

PostgresScoreStore::~PostgresScoreStore() = default;

std::unique_ptr<PostgresScoreStore::Connection> PostgresScoreStore::connect() {
    try {
        auto held = std::make_unique<Connection>(url_);
        pqxx::connection* connection = &held->link;
        // Prepared statements belong to one PostgreSQL session, so each new connection needs its
        // own set.
        connection->prepare("add",
                            "INSERT INTO scores (submission_id, mode, deal, name, score, moves, at) VALUES ($1, $2, $3, $4, $5, $6, $7)"
                            " ON CONFLICT (submission_id) DO NOTHING RETURNING seq");
        connection->prepare("by_id", std::string("SELECT ") + kColumns + " FROM scores WHERE submission_id = $1");
        connection->prepare("rank",
                            "SELECT COUNT(*) FROM scores WHERE mode = $1 AND deal = $2 AND (score > $3 OR (score = $3 AND seq < $4))");
        connection->prepare("top", "SELECT name, score, at FROM scores WHERE mode = $1 AND deal = $2 ORDER BY score DESC, seq LIMIT $3");
        return held;
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot connect to the score database: " + firstLine(error.what()));
    }
}

void PostgresScoreStore::migrate(Connection& connection) {
    try {
        pqxx::work work(connection.link);
        // One service migrates at a time; the others wait here and then find the work done.
        work.exec("SELECT pg_advisory_xact_lock(727272)");
        work.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        for (const Migration& migration : migrations()) {
            // Versions already recorded are skipped, so every start can run the whole list.
            if (!work.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", migration.version).empty()) continue;
            for (const std::string& statement : migration.statements) work.exec(withKeyColumn(statement, "BIGSERIAL PRIMARY KEY"));
            // The version is recorded in the same transaction as its statements: a failure rolls
            // back both, and the next start tries again.
            work.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", migration.version);
        }
        work.commit();
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot bring the score database's schema up to date: " + firstLine(error.what()));
    }
}

std::pair<StoredScore, bool> PostgresScoreStore::add(const NewScore& score) {
    // The lease is declared before the transaction and so destroyed after it; the connection
    // returns to the pool with no transaction open.
    Lease lease(*this);
    pqxx::work work(*lease);
    const pqxx::result added = work.exec_prepared("add", score.submissionId, score.mode, score.deal, score.name, score.score,
                                                  score.moves, score.at);
    // A row comes back only when the insert took place. For a submission id already stored, the
    // conflict clause returns none and the earlier score is read instead.
    if (!added.empty()) {
        const std::int64_t seq = added[0][0].as<std::int64_t>();
        work.commit();
        return {StoredScore{seq, score}, true};
    }
    const pqxx::result earlier = work.exec_prepared("by_id", score.submissionId);
    work.commit();
    if (earlier.empty()) throw std::runtime_error("a submission id was taken and then not found");
    return {readScore(earlier[0]), false};
}

long PostgresScoreStore::rankOf(const StoredScore& stored) {
    Lease lease(*this);
    pqxx::read_transaction work(*lease);
    const pqxx::result count = work.exec_prepared("rank", stored.score.mode, stored.score.deal, stored.score.score, stored.seq);
    // The query counts the scores ahead, with ties going to the lower seq. Behind a 500 and an
    // earlier 400, a second 400 counts 2 and ranks 3.
    return count[0][0].as<long>() + 1;
}

std::vector<RankedScore> PostgresScoreStore::top(const std::string& mode, const std::string& deal, int limit) {
    Lease lease(*this);
    pqxx::read_transaction work(*lease);
    std::vector<RankedScore> out;
    for (const pqxx::row& row : work.exec_prepared("top", mode, deal, limit)) {
        // Ranks are numbered from 1 in query order, which is the order rankOf counts by, so tied
        // scores get different ranks.
        out.push_back({static_cast<long>(out.size()) + 1, row[0].as<std::string>(), row[1].as<long>(), row[2].as<std::string>()});
    }
    return out;
}

// Success is simply returning; a failure to connect or to run the query leaves as an exception.
void PostgresScoreStore::check() {
    Lease lease(*this);
    pqxx::read_transaction work(*lease);
    work.exec("SELECT 1");
}

}  // namespace gf::scores
