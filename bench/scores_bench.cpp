// The score service's own work per submission, without the network and the store: reading the
// JSON body and replaying the game with the session.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "play/Session.h"
#include "server/GameReplay.h"
#include "server/Submission.h"

namespace {

// A finished classic game of deal `number`, played by always taking the largest group.
std::string submissionOf(std::uint32_t number) {
    play::Session session(play::Setup::forMode(play::Mode::Classic, number));
    nlohmann::json moves = nlohmann::json::array();
    while (!session.gameOver()) {
        const rules::Group group = session.hint();
        const int row = session.board().rowOf(group.cells[0]), col = session.board().colOf(group.cells[0]);
        moves.push_back({row, col});
        if (!session.tap({row, col}).accepted) break;
    }
    return nlohmann::json{{"mode", "classic"}, {"deal", "1-" + std::to_string(number)}, {"moves", moves}, {"name", "Bench"},
                          {"id", "bench-000000"}}
        .dump();
}

void BM_ReplayOnly(benchmark::State& state) {
    const auto parsed = gf::scores::parseSubmission(submissionOf(123456789));
    for (auto _ : state) {
        benchmark::DoNotOptimize(gf::scores::replayClassicGame(parsed.submission->deal, parsed.submission->moves));
    }
    state.counters["moves"] = static_cast<double>(parsed.submission->moves.size());
}
BENCHMARK(BM_ReplayOnly)->Unit(benchmark::kMicrosecond);

void BM_ParseAndReplay(benchmark::State& state) {
    const std::string body = submissionOf(123456789);
    for (auto _ : state) {
        const auto parsed = gf::scores::parseSubmission(body);
        benchmark::DoNotOptimize(gf::scores::replayClassicGame(parsed.submission->deal, parsed.submission->moves));
    }
    state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ParseAndReplay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
