// The search for a board's best score: a beam search over hashed positions, each position judged
// by its score so far plus one random game played on from it that leaves the most frequent colour
// alone until nothing else is left (the "tabu colour" rule); the best game any of these plays
// reaches is kept. A parent with many children plays on only from those that look best without
// playing (score so far, what their groups would pay, few lone tiles), which leaves room for a
// wider beam. The beam widens from one position to as many as the budget allows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/Board.h"
#include "solver/ScoreRules.h"

namespace gf::solver {

// A move: the cell tapped, row 0 the bottom row, column 0 the left one, on the board as it stands
// before the move.
struct Move {
    int row = 0;
    int col = 0;
    friend bool operator==(const Move&, const Move&) = default;
};

struct SolveLimits {
    // Wall-clock seconds the search may take; it stops within this time.
    double seconds = 10.0;
    // When above 0, the budget in positions visited instead (every burst the search plays counts
    // one, in the beam and in the games played on). Such a search gives the same result on every
    // machine and with any number of threads, as long as `seconds` does not cut it short.
    long long nodes = 0;
    // Threads to search with; 0 takes every core.
    int threads = 0;
    std::uint64_t seed = 1;
    // Set from another thread to stop the search early; it then returns the best found so far.
    const std::atomic<bool>* cancel = nullptr;
};

struct Solution {
    long score = 0;
    std::vector<Move> moves;
    long long nodes = 0;  // positions visited
    double seconds = 0;   // wall-clock time taken
    int width = 0;        // the widest beam that ran to its end
};

Solution solve(const rules::Board& board, RuleSet rules, const SolveLimits& limits);

// Plays `moves` on `board` and returns the score they make, the end included when no move is left
// after them. A move on a cell that is no group of two or more is an error: `error` (if given)
// says which, and the result is the score before it.
long replay(const rules::Board& board, RuleSet rules, const std::vector<Move>& moves, std::string* error = nullptr);

// The threads `threads` stands for (0: the machine's cores, at least 1).
int threadsFor(int threads);

}  // namespace gf::solver
