// What a player can see of a board, read-only: the tiles, whether the board waits for a move,
// the score, where a cell is. The bot and other automation look at a board through it instead of
// reaching into the layer.
#pragma once

#include "engine/core/Types.h"
#include "rules/Board.h"

class BoardLayer;

class BoardView {
public:
    explicit BoardView(const BoardLayer& layer) : layer_(layer) {}

    // The tiles on the board as a value; a tile whose burst is scheduled is gone.
    rules::Board position() const;
    // The board's state (gamestate::…).
    int state() const;
    // In play, with nothing exploding, falling or sliding and no points on their way to the score.
    bool awaitsMove() const;
    int displayScore() const;
    // The point in the window (design coordinates) at the centre of cell (row, col).
    gf::Vec2 cellPoint(int row, int col) const;

private:
    const BoardLayer& layer_;
};
