// The par of our classic board beside the bot: on deals 1 to 100 (14 × 12, part 0), the solver's
// best under the game's scoring with the window's budget (one core, 8 000 000 positions), and the
// scores of the bot's greedy and look-ahead strategies played to the end on the same boards.
// Prints one line per deal and the three means. Usage: par_bench [DEALS] [NODES]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "desktop/Bot.h"
#include "game/board/DealPar.h"
#include "rules/Deal.h"

namespace {

// The bot's game on a board: its move each time, scored as the game scores.
int botScore(rules::Board board, const char* strategy) {
    int score = 0;
    for (;;) {
        const gf::desktop::BotMove move = gf::desktop::chooseMove(board, strategy);
        if (move.row < 0) break;
        const rules::Group group = board.groupAt(move.row, move.col);
        score += rules::burstPoints(group.size());
        board.burst(group);
    }
    return score + rules::endBonus(board.tileCount(rules::Stones::Inert));
}

}  // namespace

int main(int argc, char** argv) {
    const int deals = argc > 1 ? std::atoi(argv[1]) : 100;
    const long long nodes = argc > 2 ? std::atoll(argv[2]) : 8'000'000;
    struct Row {
        int par = 0, greedy = 0, lookahead = 0;
    };
    std::vector<Row> rows(static_cast<std::size_t>(deals));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < deals; i = next++) {
            const auto number = static_cast<std::uint32_t>(i + 1);
            const auto kinds = rules::Deal::board(number, 0, 14, 12);
            const rules::Board board = rules::Board::fromKinds(14, 12, kinds.data());
            Row& row = rows[static_cast<std::size_t>(i)];
            row.par = DealPar::find({number, 0, 14, 12, true}, nodes);  // as the game finds it
            row.greedy = botScore(board, "greedy");
            row.lookahead = botScore(board, "lookahead");
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    double par = 0, greedy = 0, lookahead = 0;
    std::printf("deal  par  greedy  lookahead\n");
    for (int i = 0; i < deals; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i)];
        std::printf("%d %d %d %d\n", i + 1, r.par, r.greedy, r.lookahead);
        par += r.par;
        greedy += r.greedy;
        lookahead += r.lookahead;
    }
    std::printf("mean over %d deals: par %.0f, greedy %.0f, lookahead %.0f\n", deals, par / deals, greedy / deals,
                lookahead / deals);
    return 0;
}
