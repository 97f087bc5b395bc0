// The schema of the score store, one list for both stores.
#include "server/ScoreStore.h"

namespace gf::scores {

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1,
         {"CREATE TABLE scores ("
          " seq @KEY@,"
          " submission_id TEXT NOT NULL UNIQUE,"
          " mode TEXT NOT NULL,"
          " deal TEXT NOT NULL,"
          " name TEXT NOT NULL,"
          " score BIGINT NOT NULL,"
          " moves TEXT NOT NULL,"
          " at TEXT NOT NULL)",
          // A board's table and a score's rank read this index in order.
          "CREATE INDEX scores_by_board ON scores (mode, deal, score DESC, seq)"}},
    };
    return list;
}

std::string withKeyColumn(std::string statement, const std::string& keyColumn) {
    const std::string token = "@KEY@";
    if (const auto at = statement.find(token); at != std::string::npos) statement.replace(at, token.size(), keyColumn);
    return statement;
}

}  // namespace gf::scores
