// The read-only view of a board.
#include "game/board/BoardView.h"

#include "game/board/BoardLayer.h"

rules::Board BoardView::position() const { return layer_.position(); }

int BoardView::state() const { return layer_.gameState; }

bool BoardView::awaitsMove() const {
    return layer_.gameState == gamestate::kPlaying && !layer_.boardBusy && layer_.flyScores.empty();
}

int BoardView::displayScore() const { return layer_.displayScore; }

gf::Vec2 BoardView::cellPoint(int row, int col) const {
    return layer_.convertToWorldSpace(layer_.positionOfElement(row, col));
}
