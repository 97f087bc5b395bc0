// The headless bot: plays whole games through the touch handler, as a player would, and sums up
// how they went. Designers use it to see whether the level targets can be reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rules/Board.h"

namespace gf {
class Engine;
}

namespace gf::desktop {

struct BotOptions {
    int games = 1;
    std::string mode = "classic";    // classic, casual or survive
    std::string strategy = "greedy"; // greedy: the largest group; lookahead: best two-move total
    double maxSecondsPerGame = 3600; // game time after which a game is given up
};

struct BotSummary {
    int games = 0;
    std::vector<int> scores;  // final score of each game
    std::vector<int> levels;  // level reached in each game (level mode)
    std::uint64_t frames = 0;
    double cpuSeconds = 0;
    int abandoned = 0;        // games that hit maxSecondsPerGame
    std::string error;        // set when the bot could not play (no menu, no board)

    double meanScore() const;
    double medianScore() const;
    int bestScore() const;
    // The summary as the program prints it.
    std::string text(const BotOptions& options) const;
};

// Plays `options.games` games on a launched game (the engine runs the real loading screen and
// menu). `afterFrame` runs after every frame (checks, recording).
BotSummary runBot(Engine& engine, const BotOptions& options, const std::function<void()>& afterFrame = {});

// The move the bot would make on a board: the first cell of the group to tap, or {-1, -1} when no
// group is left (stones never burst). Of groups worth the same the one whose first cell comes
// first in cell order.
struct BotMove {
    int row = -1, col = -1;
    int groupSize = 0;
};
BotMove chooseMove(const rules::Board& board, const std::string& strategy);
// The same on a board of tile kinds (−1 empty, 5 a stone), rows from the bottom.
BotMove chooseMove(const std::vector<std::vector<int>>& board, const std::string& strategy);

}  // namespace gf::desktop
