// The tiles on screen as a grid of tile kinds, read in place, so that the board's rules
// (game/rules) answer for the board being played without a copy of it being made first.
#pragma once

#include <cstddef>
#include <vector>

#include "game/board/GameElement.h"
#include "rules/Board.h"

// Whether a tile whose burst is already scheduled is still on the board for a question.
enum class ExplodingTiles { Stay, Gone };

class TileGrid {
public:
    // `matrix` holds rows × cols cells, row-major, row 0 at the bottom, null for an empty cell.
    TileGrid(const std::vector<GameElement*>& matrix, int rows, int cols, ExplodingTiles exploding)
        : matrix_(matrix), rows_(rows), cols_(cols), exploding_(exploding) {}

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    rules::Tile atIndex(int index) const {
        const GameElement* tile = matrix_[static_cast<std::size_t>(index)];
        if (!tile || (exploding_ == ExplodingTiles::Gone && tile->exploding)) return rules::kEmpty;
        return static_cast<rules::Tile>(tile->getImgIndex());
    }
    GameElement* tileAt(int index) const { return matrix_[static_cast<std::size_t>(index)]; }

    // The grid's tiles as a value, to step on or keep.
    rules::Board copy() const {
        rules::Board board(rows_, cols_);
        for (int index = 0; index < rows_ * cols_; ++index) board.setIndex(index, atIndex(index));
        return board;
    }

private:
    const std::vector<GameElement*>& matrix_;
    int rows_, cols_;
    ExplodingTiles exploding_;
};
