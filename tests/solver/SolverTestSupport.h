// Boards and budgets for the searches' tests, and the exhaustive search they are checked against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <unordered_map>

#include "solver/Nrpa.h"
#include "solver/PositionFile.h"
#include "solver/Solver.h"

namespace gf::solver::testing {

// A position of the standard test set (from 0).
inline rules::Board standardPosition(int index) {
    std::ifstream in(GF_SOURCE_DIR "/bench/data/samegame-standard-20.txt");
    const auto file = PositionFile::read(in, "standard", 15, 15);
    EXPECT_TRUE(file.error.empty()) << file.error;
    EXPECT_EQ(file.positions.size(), 20u);
    return file.positions.at(static_cast<std::size_t>(index)).board();
}

inline rules::Board randomBoard(int rows, int cols, int colours, std::uint64_t seed) {
    rules::Board board(rows, cols);
    for (int i = 0; i < board.cellCount(); ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        board.setIndex(i, static_cast<rules::Tile>((seed >> 33) % static_cast<std::uint64_t>(colours)));
    }
    return board;
}

// The best score of a board, by trying every move in every position (positions met twice are
// looked up).
inline long exhaustive(const rules::Board& board, RuleSet rules, std::unordered_map<rules::Board, long>& seen) {
    if (auto it = seen.find(board); it != seen.end()) return it->second;
    long best = LONG_MIN;
    for (const rules::Group& g : board.groups(rules::Stones::Inert))
        best = std::max(best, burstScore(rules, g.size()) + exhaustive(board.afterBurst(g), rules, seen));
    if (best == LONG_MIN) best = endScore(rules, board);
    seen.emplace(board, best);
    return best;
}

inline SolveLimits nodeBudget(long long nodes, int threads) {
    SolveLimits limits;
    limits.nodes = nodes;
    limits.threads = threads;
    limits.seconds = 600;  // only a guard: the node budget ends these searches
    return limits;
}

// The searches, for what every one of them must do.
struct Method {
    const char* name;
    Solution (*solve)(const rules::Board&, RuleSet, const SolveLimits&);
    // A number of threads that gives the same result as 3 under a node budget: the beam's result
    // is the same with any number, NRPA's (whose rounds run one search on every thread) with the
    // same number.
    int threadsLike3;
};
inline const Method kMethods[] = {
    {"beam", [](const rules::Board& b, RuleSet r, const SolveLimits& l) { return solve(b, r, l); }, 1},
    {"nrpa", [](const rules::Board& b, RuleSet r, const SolveLimits& l) { return solveNrpa(b, r, l); }, 3},
    {"beam+nrpa", [](const rules::Board& b, RuleSet r, const SolveLimits& l) { return solveBeamThenNrpa(b, r, l); }, 3},
};

}  // namespace gf::solver::testing
