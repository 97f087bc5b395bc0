// Finished classic games to submit: a deal (a fresh one each run, so that runs against one
// PostgreSQL database do not meet), the moves of a game played to its end by the solver, and
// the score the game makes.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace gf::test {

struct TestGame {
    std::string deal;      // "1-N"
    nlohmann::json moves;  // [[row, col], ...]
    long score = 0;        // the score of the moves, as the solver counts it
};

// A finished game of deal number `number`; `effort` the solver's budget in positions (1 for a
// quick, poor game).
TestGame finishedGame(std::uint32_t number, long long effort = 2000);
// A deal number no earlier run of the tests has used (with near certainty), `offset` past this
// run's first.
std::uint32_t freshDeal(int offset);
// A cell [row, col] of a lone tile on the first board of `deal` (a tap there bursts nothing).
nlohmann::json loneTile(const std::string& deal);
// A fresh idempotency key.
std::string freshId();
// The submission's body.
std::string submission(const TestGame& game, const std::string& name, const std::string& id);

}  // namespace gf::test
