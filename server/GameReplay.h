// The score of a submitted game, as the server computes it: the deal's board dealt again and the
// moves played on it one by one. A claimed score is never read; only a finished game has one.
#pragma once

#include <string>
#include <vector>

#include "rules/DealId.h"

namespace gf::scores {

// A tap: row 0 the bottom row, column 0 the left one, on the board as it stands before the move.
struct Move {
    int row = 0;
    int col = 0;
};

struct ReplayResult {
    bool finished = false;  // every move was legal and no move is left after the last
    long score = 0;         // the points of the bursts and the end bonus (when finished)
    std::string error;      // otherwise, one line: which move is wrong and why
};

// Replays a classic game of `deal` (any board size and colours the session plays) from `moves`.
ReplayResult replayClassicGame(const rules::DealId& deal, const std::vector<Move>& moves);

// The most moves a game on a board of `rows` × `cols` can have (each takes two tiles at least).
inline int mostMoves(int rows, int cols) { return rows * cols / 2; }

}  // namespace gf::scores
