// Finished games for the score service's tests.
#include "tests/server/TestGames.h"

#include <atomic>
#include <random>

#include "rules/Board.h"
#include "rules/Deal.h"
#include "rules/DealId.h"
#include "solver/Solver.h"

namespace gf::test {

TestGame finishedGame(std::uint32_t number, long long effort) {
    const auto kinds = rules::Deal::board(number, 0, 14, 12);
    const rules::Board board = rules::Board::fromKinds(14, 12, kinds.data());
    solver::SolveLimits limits;
    limits.nodes = effort;
    limits.threads = 1;
    limits.seconds = 60;
    const solver::Solution solution = solver::solve(board, solver::RuleSet::Glimmerfold, limits);
    TestGame game;
    game.deal = "1-" + std::to_string(number);
    game.moves = nlohmann::json::array();
    for (const solver::Move& move : solution.moves) game.moves.push_back({move.row, move.col});
    game.score = solution.score;
    return game;
}

nlohmann::json loneTile(const std::string& deal) {
    const auto id = rules::parseDealId(deal).id;
    const auto kinds = rules::Deal::board(id->number, 0, 14, 12);
    const rules::Board board = rules::Board::fromKinds(14, 12, kinds.data());
    for (int index = 0; index < board.cellCount(); ++index) {
        if (board.groupAt(index).size() == 1) return nlohmann::json::array({board.rowOf(index), board.colOf(index)});
    }
    return nlohmann::json::array({0, 0});
}

std::uint32_t freshDeal(int offset) {
    static const std::uint32_t first = [] {
        std::random_device device;
        return 1 + static_cast<std::uint32_t>(device() % 900'000'000u);
    }();
    return first + static_cast<std::uint32_t>(offset);
}

std::string freshId() {
    static std::atomic<unsigned> counter{0};
    static const std::string prefix = [] {
        std::random_device device;
        return std::to_string(device()) + "-" + std::to_string(device());
    }();
    return "t" + prefix + "-" + std::to_string(counter++);
}

std::string submission(const TestGame& game, const std::string& name, const std::string& id) {
    return nlohmann::json{{"mode", "classic"}, {"deal", game.deal}, {"moves", game.moves}, {"name", name}, {"id", id}}.dump();
}

}  // namespace gf::test
