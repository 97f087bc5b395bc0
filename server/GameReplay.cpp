// Replaying a submitted game on the board's rules.
#include "server/GameReplay.h"

#include "rules/Board.h"
#include "rules/Deal.h"

namespace gf::scores {

namespace {
std::string moveText(std::size_t index, const Move& move) {
    return "move " + std::to_string(index + 1) + " [" + std::to_string(move.row) + ", " + std::to_string(move.col) + "]";
}
}  // namespace

ReplayResult replayClassicGame(const rules::DealId& deal, const std::vector<Move>& moves) {
    ReplayResult result;
    if (!deal.classicBoard()) {
        result.error = "deal " + deal.text() + " is not on the classic board, which is the only one ranked";
        return result;
    }
    const std::vector<std::int32_t> kinds = rules::Deal::board(deal.number, 0, deal.rows, deal.cols);
    rules::Board board = rules::Board::fromKinds(deal.rows, deal.cols, kinds.data());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& move = moves[i];
        if (!board.hasMove(rules::Stones::Match)) {
            result.error = moveText(i, move) + " comes after the end of the game";
            return result;
        }
        if (!board.inside(move.row, move.col)) {
            result.error = moveText(i, move) + " is off the " + std::to_string(deal.rows) + "x" + std::to_string(deal.cols) + " board";
            return result;
        }
        const rules::Group group = board.groupAt(move.row, move.col);
        if (group.size() < 2) {
            result.error = moveText(i, move) + (group.size() == 0 ? " taps an empty cell" : " taps a tile with no neighbour of its colour");
            return result;
        }
        result.score += rules::burstPoints(group.size());
        board.burst(group);
    }
    if (board.hasMove(rules::Stones::Match)) {
        result.error = "the game is not over: a move is left after the last of its " + std::to_string(moves.size()) + " moves";
        return result;
    }
    result.score += rules::endBonus(board.tileCount());
    result.finished = true;
    return result;
}

}  // namespace gf::scores
