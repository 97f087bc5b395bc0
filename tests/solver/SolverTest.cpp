// The solver: its moves replay to the score it claims (for every search: the beam, NRPA and the two
// in turn), it finds the best score where an exhaustive search can tell, its result depends on its
// budget alone, and every search keeps its time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "solver/Solver.h"
#include "tests/solver/SolverTestSupport.h"

namespace {

using gf::solver::Move;
using gf::solver::RuleSet;
using gf::solver::Solution;
using gf::solver::SolveLimits;
using gf::solver::testing::exhaustive;
using gf::solver::testing::nodeBudget;
using gf::solver::testing::randomBoard;
using gf::solver::testing::standardPosition;
using rules::Board;

TEST(Solver, ItsMovesReplayToTheScoreItClaimsUnderBothRules) {
    const Board boards[] = {standardPosition(0), randomBoard(14, 12, 5, 7), randomBoard(6, 5, 3, 9)};
    for (const auto& method : gf::solver::testing::kMethods) {
        for (RuleSet rules : {RuleSet::Standard, RuleSet::Glimmerfold}) {
            for (const Board& board : boards) {
                const Solution s = method.solve(board, rules, nodeBudget(40000, 2));
                std::string error;
                EXPECT_EQ(gf::solver::replay(board, rules, s.moves, &error), s.score)
                    << method.name << ", " << gf::solver::nameOf(rules);
                EXPECT_TRUE(error.empty()) << error;
                // The moves play the game to its end.
                Board end = board;
                for (const Move& m : s.moves) end.burst(end.groupAt(m.row, m.col));
                EXPECT_FALSE(end.hasMove(rules::Stones::Inert)) << method.name;
            }
        }
    }
}

TEST(Solver, ReplayScoresByTheRulesAndRefusesAMoveOnNoGroup) {
    const Board board = Board::fromPicture(3, 3, {"1..", "100", "222"});
    // The two 0s, then the row of three 2s, then the two 1s that fell to the floor: the board is
    // empty.
    const std::vector<Move> clear = {{1, 1}, {0, 0}, {0, 0}};
    EXPECT_EQ(gf::solver::replay(board, RuleSet::Standard, clear), 1001);
    EXPECT_EQ(gf::solver::replay(board, RuleSet::Glimmerfold, clear), 5 * 4 + 5 * 9 + 5 * 4 + 2000);
    std::string error;
    EXPECT_EQ(gf::solver::replay(board, RuleSet::Standard, {{1, 1}, {2, 2}}, &error), 0);
    EXPECT_EQ(error, "move 2 [2, 2] is no group of two or more");
}

TEST(Solver, OnSmallBoardsItFindsWhatTryingEveryMoveFinds) {
    for (RuleSet rules : {RuleSet::Standard, RuleSet::Glimmerfold}) {
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            const Board board = randomBoard(4 + static_cast<int>(seed % 2), 5, 3, seed);
            std::unordered_map<Board, long> seen;
            const long best = exhaustive(board, rules, seen);
            const Solution s = gf::solver::solve(board, rules, nodeBudget(60000, 2));
            EXPECT_EQ(s.score, best) << gf::solver::nameOf(rules) << ", board " << seed << "\n"
                                     << ::testing::PrintToString(board.picture());
            EXPECT_EQ(gf::solver::replay(board, rules, s.moves), s.score);
        }
    }
}

TEST(Solver, ANodeBudgetFixesTheResult) {
    const Board board = standardPosition(3);
    for (const auto& method : gf::solver::testing::kMethods) {
        SCOPED_TRACE(method.name);
        const Solution one = method.solve(board, RuleSet::Standard, nodeBudget(80000, method.threadsLike3));
        const Solution three = method.solve(board, RuleSet::Standard, nodeBudget(80000, 3));
        EXPECT_EQ(one.score, three.score);
        EXPECT_EQ(one.moves, three.moves);
        EXPECT_EQ(one.nodes, three.nodes);
        SolveLimits other = nodeBudget(80000, 3);
        other.seed = 2;
        EXPECT_NE(method.solve(board, RuleSet::Standard, other).moves, one.moves) << "the seed matters";
    }
}

TEST(Solver, ASearchWithNothingLeftToSpendEndsLongBeforeItsClock) {
    // Each search given ten minutes: a board without a move, or a budget of a single position,
    // must end it at once instead of spending the clock.
    const Board noMove = Board::fromPicture(2, 3, {"010", "101"});
    const Board full = standardPosition(2);
    struct Case {
        const char* what;
        const Board* board;
        long long nodes;
    } cases[] = {{"a board without a move", &noMove, 0}, {"a budget of one position", &full, 1}};
    for (const auto& method : gf::solver::testing::kMethods) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method.name) + ", " + c.what);
            std::atomic<bool> cancel{false}, done{false};
            SolveLimits limits = nodeBudget(c.nodes, 2);
            limits.cancel = &cancel;
            Solution s;
            std::thread search([&] {
                s = method.solve(*c.board, RuleSet::Standard, limits);
                done = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(done.load()) << "still searching a minute later";
            cancel = true;
            search.join();
            EXPECT_EQ(gf::solver::replay(*c.board, RuleSet::Standard, s.moves), s.score);
            if (c.board == &noMove) {
                EXPECT_TRUE(s.moves.empty());
                EXPECT_EQ(s.score, -2);  // three tiles of each colour left: (3 − 2)² off for each
            }
        }
    }
}

TEST(Solver, ItStopsWithinItsTimeAndWhenItIsCancelled) {
    const Board board = standardPosition(5);
    for (const auto& method : gf::solver::testing::kMethods) {
        SCOPED_TRACE(method.name);
        SolveLimits limits;
        limits.seconds = 0.25;
        limits.threads = 2;
        const auto begin = std::chrono::steady_clock::now();
        const Solution s = method.solve(board, RuleSet::Standard, limits);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // Without their budget these searches would go on for minutes; the margins are for a
        // loaded machine (the beam looks at its clock before each position it expands, NRPA
        // before each game).
        EXPECT_LT(took, 5.0);
        EXPECT_LT(s.seconds, limits.seconds + 2.0);
        EXPECT_EQ(gf::solver::replay(board, RuleSet::Standard, s.moves), s.score) << "a cut search still answers";

        std::atomic<bool> cancel{false};
        limits.seconds = 600;
        limits.cancel = &cancel;
        Solution cancelled;
        std::thread search([&] { cancelled = method.solve(board, RuleSet::Glimmerfold, limits); });
        cancel = true;
        search.join();
        EXPECT_EQ(gf::solver::replay(board, RuleSet::Glimmerfold, cancelled.moves), cancelled.score);
    }
}

}  // namespace
