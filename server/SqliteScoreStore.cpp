// The score store in one SQLite file: WAL journal, full sync, each score its own committed
// transaction, so that a score the service has acknowledged survives the process being killed
// (and the machine losing power). One connection, taken by one request at a time.
#include "server/SqliteScoreStore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace gf::scores {

namespace {

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves the statement handle null, so throwing from here, where the
    // destructor will not run, leaks nothing.
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("cannot prepare a query: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, while the column indexes read below start at 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go before the
    // statement runs.
    Statement& bind(int index, const std::string& text) {
        check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    // True while a row is there to read.
    bool step() {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("the score store failed: ") + sqlite3_errmsg(db_));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
        // A NULL column reads as an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("cannot bind a value: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

void execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("the score store failed on \"" + sql.substr(0, 40) + "\": " + why);
    }
}

// Reads by position, so the row must come from a query that selects kColumns in its exact order.
StoredScore readScore(const Statement& row) {
    StoredScore stored;
    stored.seq = row.integer(0);
    stored.score.submissionId = row.text(1);
    stored.score.mode = row.text(2);
    stored.score.deal = row.text(3);
    stored.score.name = row.text(4);
    stored.score.score = static_cast<long>(row.integer(5));
    stored.score.moves = row.text(6);
    stored.score.at = row.text(7);
    return stored;
}

const char* kColumns = "seq, submission_id, mode, deal, name, score, moves, at";

}  // namespace

SqliteScoreStore::SqliteScoreStore(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking of the connection, so add, rankOf, top and check each
    // hold mutex_ while they use it.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // Even a failed open can hand back a connection. It owns the error text, so the text is
        // copied before the close.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open the score store " + path + ": " + why);
    }
    // The destructor does not run for a constructor that throws, so the connection is closed here.
    try {
        sqlite3_busy_timeout(db_, 5000);
        execute(db_, "PRAGMA journal_mode=WAL");
        execute(db_, "PRAGMA synchronous=FULL");
        migrate();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteScoreStore::~SqliteScoreStore() {
    if (db_) sqlite3_close(db_);
}

// Each migration and its row in schema_migrations commit in one transaction, so after a failure
// neither is there and the next start tries it again. Versions already recorded are skipped.
void SqliteScoreStore::migrate() {
    execute(db_, "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    for (const Migration& migration : migrations()) {
        // BEGIN IMMEDIATE: of two services starting on one file, the second waits and then sees
        // the migration done.
        execute(db_, "BEGIN IMMEDIATE");
        try {
            Statement done(db_, "SELECT 1 FROM schema_migrations WHERE version = ?1");
            done.bind(1, std::int64_t{migration.version});
            if (!done.step()) {
                for (const std::string& statement : migration.statements) {
                    execute(db_, withKeyColumn(statement, "INTEGER PRIMARY KEY AUTOINCREMENT"));
                }
                Statement record(db_, "INSERT INTO schema_migrations (version) VALUES (?1)");
                record.bind(1, std::int64_t{migration.version});
                record.step();
            }
            execute(db_, "COMMIT");
        } catch (...) {
            // Leaving the try block has already finalized its statements. The plain sqlite3_exec
            // ignores a failed rollback, so the first error is the one rethrown.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

// For an id already taken the insert does nothing and returns no row, so the earlier row is read
// and returned, even if its score or name differs from `score`. One lock covers both steps.
std::pair<StoredScore, bool> SqliteScoreStore::add(const NewScore& score) {
    std::lock_guard lock(mutex_);
    Statement insert(db_,
                     "INSERT INTO scores (submission_id, mode, deal, name, score, moves, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                     " ON CONFLICT (submission_id) DO NOTHING RETURNING seq");
    insert.bind(1, score.submissionId).bind(2, score.mode).bind(3, score.deal).bind(4, score.name);
    insert.bind(5, std::int64_t{score.score}).bind(6, score.moves).bind(7, score.at);
    if (insert.step()) {
        StoredScore stored{insert.integer(0), score};
        // Running to SQLITE_DONE ends the statement and its automatic transaction, so a commit
        // that fails throws here and not after the caller has been told the score is stored.
        while (insert.step()) {
        }
        return {stored, true};
    }
    Statement earlier(db_, std::string("SELECT ") + kColumns + " FROM scores WHERE submission_id = ?1");
    earlier.bind(1, score.submissionId);
    if (!earlier.step()) throw std::runtime_error("a submission id was taken and then not found");
    return {readScore(earlier), false};
}

// With 900 (seq 1), 700 (seq 2) and 700 (seq 5) on a board, the last has two rows above it and
// ranks 3. `stored` must carry the seq that add returned, since seq settles ties.
long SqliteScoreStore::rankOf(const StoredScore& stored) {
    std::lock_guard lock(mutex_);
    Statement count(db_,
                    "SELECT COUNT(*) FROM scores WHERE mode = ?1 AND deal = ?2 AND (score > ?3 OR (score = ?3 AND seq < ?4))");
    count.bind(1, stored.score.mode).bind(2, stored.score.deal).bind(3, std::int64_t{stored.score.score}).bind(4, stored.seq);
    count.step();
    return static_cast<long>(count.integer(0)) + 1;
}

std::vector<RankedScore> SqliteScoreStore::top(const std::string& mode, const std::string& deal, int limit) {
    std::lock_guard lock(mutex_);
    // The same order as in rankOf, score first and then seq, so a row's place here matches its
    // rank there. SQLite takes a negative limit as no limit.
    Statement query(db_, "SELECT name, score, at FROM scores WHERE mode = ?1 AND deal = ?2 ORDER BY score DESC, seq LIMIT ?3");
    query.bind(1, mode).bind(2, deal).bind(3, std::int64_t{limit});
    std::vector<RankedScore> out;
    while (query.step()) {
        out.push_back({static_cast<long>(out.size()) + 1, query.text(0), static_cast<long>(query.integer(1)), query.text(2)});
    }
    return out;
}

void SqliteScoreStore::check() {
    std::lock_guard lock(mutex_);
    // Only the query's success counts: a failure throws from the constructor or from step, and the
    // number is ignored.
    Statement query(db_, "SELECT COUNT(*) FROM schema_migrations");
    query.step();
}

}  // namespace gf::scores
