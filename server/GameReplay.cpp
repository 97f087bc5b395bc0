// Replaying a submitted game with the session, the same code that plays it in the window.
#include "server/GameReplay.h"

#include "play/Session.h"

namespace gf::scores {

namespace {
// Scores a submitted game by playing its moves through a fresh session built from the deal. Each
// move must come before the end of the game, lie on the board and be accepted as a tap; the first
// that fails stops the replay with an error naming it, counted from 1. The score is filled in only
// when the session is over after the last move.
std::string moveText(std::size_t index, const Move& move) {
    return "move " + std::to_string(index + 1) + " [" + std::to_string(move.row) + ", " + std::to_string(move.col) + "]";
}
}  // namespace

ReplayResult replayClassicGame(const rules::DealId& deal, const std::vector<Move>& moves) {
    ReplayResult result;
    play::Setup setup = play::Setup::forMode(play::Mode::Classic, deal.number);
    setup.rows = deal.rows;
    setup.cols = deal.cols;
    setup.colours = deal.colours;
    if (!setup.valid()) {
        result.error = "deal " + deal.text() + " is not a board this build can play";
        return result;
    }
    play::Session session(setup);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& move = moves[i];
        if (session.gameOver()) {
            result.error = moveText(i, move) + " comes after the end of the game";
            return result;
        }
        const rules::Board& board = session.board();
        // The bounds are tested before the cell is read below.
        if (!board.inside(move.row, move.col)) {
            result.error = moveText(i, move) + " is off the " + std::to_string(deal.rows) + "x" + std::to_string(deal.cols) + " board";
            return result;
        }
        // Read before the tap, which may change the board, so the error describes the cell the
        // move found.
        const bool empty = board.at(move.row, move.col) == rules::kEmpty;
        if (!session.tap({move.row, move.col}).accepted) {
            result.error = moveText(i, move) + (empty ? " taps an empty cell" : " taps a tile with no neighbour of its colour");
            return result;
        }
    }
    // This also catches an empty list of moves on a board that still has one to play.
    if (!session.gameOver()) {
        result.error = "the game is not over: a move is left after the last of its " + std::to_string(moves.size()) + " moves";
        return result;
    }
    result.score = session.score();
    result.finished = true;
    return result;
}

}  // namespace gf::scores
