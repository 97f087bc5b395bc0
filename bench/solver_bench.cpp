// The solver's speed: positions visited a second on the first board of the standard test set,
// on one thread and on every core, under a fixed budget of positions (so every run does the same
// work).
#include <benchmark/benchmark.h>

#include <fstream>
#include <thread>

#include "solver/Nrpa.h"
#include "solver/PositionFile.h"
#include "solver/Solver.h"

namespace {

rules::Board firstStandardPosition() {
    std::ifstream in(GF_SOURCE_DIR "/bench/data/samegame-standard-20.txt");
    const auto file = gf::solver::PositionFile::read(in, "standard", rules::kMaxRows, rules::kMaxCols);
    return file.positions.at(0).board();
}

void solveWith(benchmark::State& state, int threads, long long nodes, bool nrpa = false) {
    const rules::Board board = firstStandardPosition();
    gf::solver::SolveLimits limits;
    limits.nodes = nodes;
    limits.threads = threads;
    limits.seconds = 600;
    long long visited = 0;
    long score = 0;
    for (auto _ : state) {
        const gf::solver::Solution s = nrpa ? gf::solver::solveNrpa(board, gf::solver::RuleSet::Standard, limits)
                                            : gf::solver::solve(board, gf::solver::RuleSet::Standard, limits);
        visited += s.nodes;
        score = s.score;
    }
    state.SetItemsProcessed(visited);
    state.counters["threads"] = gf::solver::threadsFor(threads);
    state.counters["score"] = static_cast<double>(score);
}

void BM_SolverOneThread(benchmark::State& state) { solveWith(state, 1, 3'000'000); }
void BM_SolverEveryCore(benchmark::State& state) { solveWith(state, 0, 30'000'000); }
// Nested rollout policy adaptation: its positions are the bursts of the games its policy plays.
void BM_NrpaOneThread(benchmark::State& state) { solveWith(state, 1, 3'000'000, true); }
void BM_NrpaEveryCore(benchmark::State& state) { solveWith(state, 0, 30'000'000, true); }

}  // namespace

// Wall time: the budget is in positions, and the threads share them.
BENCHMARK(BM_SolverOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SolverEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NrpaOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NrpaEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
