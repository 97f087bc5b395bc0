// The par of a deal: the solver's best on the board the deal starts with, the same whether it is
// found at once or on the worker thread; a game that beats it becomes the best found.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "game/board/DealPar.h"
#include "rules/Deal.h"
#include "solver/Solver.h"

namespace {

constexpr long long kNodes = 60000;

// The par as the solver gives it for the deal's board, asked directly.
int solverPar(const DealPar::Key& key) {
    const auto kinds = rules::Deal::board(key.deal, key.part, key.rows, key.cols);
    gf::solver::SolveLimits limits;
    limits.nodes = kNodes;
    limits.threads = 1;
    limits.seed = key.deal;
    limits.seconds = 600;
    const auto rules = key.endBonus ? gf::solver::RuleSet::Glimmerfold : gf::solver::RuleSet::GlimmerfoldNoEnd;
    return static_cast<int>(gf::solver::solve(rules::Board::fromKinds(key.rows, key.cols, kinds.data()), rules, limits).score);
}

TEST(DealPar, FoundAtOnceOrOnTheWorkerItIsTheSolversBestOnTheDealtBoard) {
    const DealPar::Key classic{1234, 0, 14, 12, true}, survival{1234, 0, 14, 12, false}, level{77, 2, 10, 10, true};
    DealPar::configure(DealPar::Mode::Inline, kNodes, 600);
    DealPar::request(classic, 0);
    ASSERT_TRUE(DealPar::par(classic));
    EXPECT_EQ(*DealPar::par(classic), solverPar(classic));
    EXPECT_FALSE(DealPar::par(survival)) << "the survival board has no end bonus: a par of its own";
    DealPar::request({0, 0, 14, 12, true}, 0);
    EXPECT_FALSE(DealPar::par({0, 0, 14, 12, true})) << "a board of no known deal has no par";

    DealPar::configure(DealPar::Mode::Worker, kNodes, 600);
    DealPar::request(survival, 0);
    DealPar::request(level, 0);
    // Wait for the worker (a condition, not a time; the limit only keeps a broken worker from
    // hanging the test).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((!DealPar::par(survival) || !DealPar::par(level)) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(DealPar::par(survival) && DealPar::par(level));
    EXPECT_EQ(*DealPar::par(survival), solverPar(survival));
    EXPECT_EQ(*DealPar::par(level), solverPar(level));
    EXPECT_LT(*DealPar::par(survival), *DealPar::par(classic));
    DealPar::configure(DealPar::Mode::Off, kNodes, 600);
}

TEST(DealPar, AGameThatBeatsTheBestFoundBecomesIt) {
    const DealPar::Key key{4321, 0, 14, 12, true};
    DealPar::configure(DealPar::Mode::Inline, kNodes, 600);
    DealPar::request(key, 0);
    const int par = *DealPar::par(key);

    DealPar::gameOver(key, par - 1);
    ASSERT_TRUE(DealPar::lastOutcome());
    EXPECT_EQ(DealPar::lastOutcome()->bestFound, par);
    EXPECT_FALSE(DealPar::lastOutcome()->beat);

    DealPar::gameOver(key, par + 500);
    EXPECT_EQ(DealPar::lastOutcome()->bestFound, par);
    EXPECT_TRUE(DealPar::lastOutcome()->beat);
    EXPECT_EQ(*DealPar::bestFound(key), par + 500);

    DealPar::gameOver(key, par + 500);
    EXPECT_FALSE(DealPar::lastOutcome()->beat) << "equalling the best found is not beating it";
    EXPECT_EQ(DealPar::lastOutcome()->bestFound, par + 500);

    // A better score from the high-score table counts as found before.
    const DealPar::Key other{4322, 0, 14, 12, true};
    DealPar::request(other, 1'000'000);
    EXPECT_EQ(*DealPar::bestFound(other), 1'000'000);
    DealPar::configure(DealPar::Mode::Off, kNodes, 600);
}

TEST(DealPar, AFinderElsewhereGetsEachDealOnceAndItsAnswerIsThePar) {
    // The browser's way: the deal goes to the page's Web Worker, whose answer comes back later.
    std::vector<DealPar::Key> asked;
    DealPar::setFinder([&](const DealPar::Key& key, long long nodes, double) {
        EXPECT_EQ(nodes, kNodes);
        asked.push_back(key);
    });
    DealPar::configure(DealPar::Mode::Elsewhere, kNodes, 600);
    const DealPar::Key key{5150, 0, 14, 12, true};
    DealPar::request(key, 0);
    DealPar::request(key, 0);
    ASSERT_EQ(asked.size(), 1u) << "a deal being found is not asked for again";
    EXPECT_EQ(asked[0].deal, 5150u);
    EXPECT_FALSE(DealPar::par(key));
    DealPar::gameOver(key, 900);
    EXPECT_FALSE(DealPar::lastOutcome()) << "no outcome before the par";

    DealPar::found(key, 4000);
    EXPECT_EQ(*DealPar::par(key), 4000);
    ASSERT_TRUE(DealPar::lastOutcome());
    EXPECT_EQ(DealPar::lastOutcome()->bestFound, 4000);
    EXPECT_FALSE(DealPar::lastOutcome()->beat);
    DealPar::request(key, 0);
    EXPECT_EQ(asked.size(), 1u) << "a known par is not asked for again";
    DealPar::setFinder(nullptr);
    DealPar::configure(DealPar::Mode::Off, kNodes, 600);
}

}  // namespace
