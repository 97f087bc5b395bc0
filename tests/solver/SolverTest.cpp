// The solver: its moves replay to the score it claims (for every search: the beam, NRPA and the two
// in turn), it finds the best score where an exhaustive search can tell, its result depends on its
// budget alone, and every search keeps its time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "solver/Solver.h"
#include "solver/TabuColour.h"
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

// Runs `search` on a thread of its own and waits for it at most `seconds`; whether it returned by
// then. It is cancelled through `cancel` after that, so that a search that ignores its clock fails
// the test within those seconds instead of holding it until ctest gives up.
bool returnsWithin(double seconds, std::atomic<bool>& cancel, const std::function<void()>& search) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        search();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool returned = done;
    cancel = true;
    thread.join();
    return returned;
}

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

TEST(Solver, TheStandardEndOfAGameAddsAThousandForAnEmptiedBoardElseTakesEachColoursSquareOff) {
    // Worked by hand: a colour with c > 2 tiles left takes (c − 2)² off.
    const struct {
        const char* what;
        Board board;
        long score;
    } cases[] = {
        {"emptied", Board::fromPicture(2, 3, {"...", "..."}), 1000},
        {"5 and 4 tiles left", Board::fromPicture(1, 9, {"010101010"}), -(9 + 4)},
        {"2 and 2 tiles left", Board::fromPicture(1, 4, {"0101"}), 0},
        {"3 of one colour left", Board::fromPicture(2, 3, {"2..", "242"}), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(gf::solver::endScore(RuleSet::Standard, c.board), c.score) << c.what;
}

TEST(Solver, TheColourKeptForLastIsTheMostFrequentTheLowestOnATie) {
    const struct {
        Board board;
        int tabu;
    } cases[] = {
        {Board::fromPicture(2, 4, {"1102", "2212"}), 2},  // five 2s, two 1s, one 0
        {Board::fromPicture(2, 3, {"434", "303"}), 3},    // three 3s, two 4s, one 0
        {Board::fromPicture(1, 6, {"401014"}), 0},        // two each of 0, 1 and 4
        {Board::fromPicture(2, 3, {"4..", "444"}), 4},    // one colour alone
    };
    for (const auto& c : cases) {
        rules::CellMask masks[rules::kColourCount];
        c.board.colourMasks(masks);
        EXPECT_EQ(gf::solver::tabuColour(masks), c.tabu) << ::testing::PrintToString(c.board.picture());
    }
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
            std::atomic<bool> cancel{false};
            SolveLimits limits = nodeBudget(c.nodes, 2);
            limits.cancel = &cancel;
            Solution s;
            EXPECT_TRUE(returnsWithin(60, cancel, [&] { s = method.solve(*c.board, RuleSet::Standard, limits); }))
                << "still searching a minute later";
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
        std::atomic<bool> stop{false};
        SolveLimits limits;
        limits.seconds = 0.25;
        limits.threads = 2;
        limits.cancel = &stop;  // only once the wait below is over
        Solution s;
        const auto begin = std::chrono::steady_clock::now();
        // Without their clock these searches would go on for minutes; the margins are for a
        // loaded machine (the beam looks at its clock before each position it expands, NRPA
        // before each game).
        EXPECT_TRUE(returnsWithin(5.0, stop, [&] { s = method.solve(board, RuleSet::Standard, limits); }))
            << "still searching 5 s into a quarter-second limit";
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_LT(took, 5.0);
        EXPECT_LT(s.seconds, limits.seconds + 2.0);
        EXPECT_EQ(gf::solver::replay(board, RuleSet::Standard, s.moves), s.score) << "a cut search still answers";

        // Cancelled as it starts: it ends long before its clock, which only bounds this test when
        // cancelling does not work.
        std::atomic<bool> cancel{false};
        limits.seconds = 10;
        limits.cancel = &cancel;
        Solution cancelled;
        const auto started = std::chrono::steady_clock::now();
        std::thread search([&] { cancelled = method.solve(board, RuleSet::Glimmerfold, limits); });
        cancel = true;
        search.join();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 3.0)
            << "a cancelled search ends at once";
        EXPECT_EQ(gf::solver::replay(board, RuleSet::Glimmerfold, cancelled.moves), cancelled.score);
    }
}

}  // namespace
