// Nested rollout policy adaptation (its moves, its time and its node budget are checked with the
// beam's, in SolverTest): it finds the best score where an exhaustive search can tell, and from a
// known game (the beam's, when both run in turn) it never answers worse.
#include <gtest/gtest.h>

#include "solver/Nrpa.h"
#include "tests/solver/SolverTestSupport.h"

namespace {

using gf::solver::Move;
using gf::solver::RuleSet;
using gf::solver::Solution;
using gf::solver::testing::exhaustive;
using gf::solver::testing::nodeBudget;
using gf::solver::testing::randomBoard;
using gf::solver::testing::standardPosition;
using rules::Board;

TEST(Nrpa, OnSmallBoardsItFindsWhatTryingEveryMoveFinds) {
    // Leaving the most frequent colour alone misses the best game of many small boards (10 of
    // these 24): here the games may break it up early, as a game known in advance may. The top
    // level plays single games, so that it starts afresh often (on these boards a level below it
    // settles on its first good line within a few hundred games).
    gf::solver::NrpaOptions anyColour;
    anyColour.tabuWeight = 0.1;
    anyColour.level = 0;
    int found = 0, boards = 0;
    for (RuleSet rules : {RuleSet::Standard, RuleSet::Glimmerfold}) {
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            const Board board = randomBoard(4 + static_cast<int>(seed % 2), 5, 3, seed);
            std::unordered_map<Board, long> seen;
            const long best = exhaustive(board, rules, seen);
            const Solution s = gf::solver::solveNrpa(board, rules, nodeBudget(20000, 2), anyColour);
            EXPECT_LE(s.score, best);
            EXPECT_EQ(gf::solver::replay(board, rules, s.moves), s.score);
            ++boards;
            if (s.score == best)
                ++found;
            else
                ADD_FAILURE() << gf::solver::nameOf(rules) << ", board " << seed << ": " << s.score << " of " << best << "\n"
                              << ::testing::PrintToString(board.picture());
        }
    }
    EXPECT_EQ(found, boards);
}

TEST(Nrpa, FromAKnownGameItNeverAnswersWorse) {
    // The beam's game, which breaks up the most frequent colour early where it pays.
    const Board board = standardPosition(1);
    const Solution beam = gf::solver::solve(board, RuleSet::Standard, nodeBudget(200000, 2));
    ASSERT_LT(gf::solver::solveNrpa(board, RuleSet::Standard, nodeBudget(3000, 2)).score, beam.score)
        << "alone, this budget finds less";
    gf::solver::NrpaOptions options;
    options.startAdapts = 3;
    const Solution s = gf::solver::solveNrpa(board, RuleSet::Standard, nodeBudget(3000, 2), options, &beam.moves);
    EXPECT_GE(s.score, beam.score);
    EXPECT_EQ(gf::solver::replay(board, RuleSet::Standard, s.moves), s.score);

    // Both searches in turn: the beam with half the budget, then this search from its game.
    const Solution both = gf::solver::solveBeamThenNrpa(board, RuleSet::Standard, nodeBudget(400000, 2));
    EXPECT_GE(both.score, beam.score);
    EXPECT_GE(both.nodes, 400000);
}

}  // namespace
