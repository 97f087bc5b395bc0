// A game apart from its drawing: the session owns the board, the deal, the score, the mode's
// rules and the history of positions (undo is a step back, redo a step forward). Each move is one
// call that returns what happened as an Outcome — the group, each tile's points in the order the
// tiles go, the falls, the columns closing up, and the end of the board — for a front end to
// animate, a bot or a server to check, a replay to compare. No engine, no clock, no globals: every
// random draw that changes the game comes from the deal, so a deal and its moves replay exactly.
//
// Cells are given as (row, col), row 0 the bottom row and column 0 the left one, on the board as it
// stands before the move (as `glimmerfold --solve` prints its moves and the script's `cell` taps).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play/ModeRules.h"
#include "play/PlayItems.h"
#include "rules/Board.h"
#include "rules/Deal.h"

namespace play {

// What a session is set up with: the mode, the board's size and colours, and the deal.
struct Setup {
    Mode mode = Mode::Classic;
    // The board: at most rules::kMaxRows × rules::kMaxCols (15 × 15; a cell index fits in a byte).
    // The game's own boards are 14 rows of 12 (classic, survival) and 10 × 10 (the level mode).
    int rows = 14;
    int cols = 12;
    // Colours dealt, 1 to rules::kColourCount.
    int colours = rules::kColourCount;
    // The deal number (rules::Deal); 0 still deals tiles, it is only no number a player can name.
    std::uint32_t deal = 0;
    // The level mode's level, from 1: it sets the target.
    int level = 1;
    // The part of the deal the board takes (rules::Deal): forMode gives the level mode part
    // level − 1, the other modes part 0. (A level-mode game started past level 1 without a deal of
    // its own starts on part 0 of a new one.)
    std::uint32_t part = 0;
    // The score the board starts from (the level mode carries it from level to level).
    int score = 0;

    // The game's own boards for a mode.
    static Setup forMode(Mode mode, std::uint32_t deal, int level = 1);
    // Whether the size and colours are ones a session can play.
    bool valid() const;
};

struct Cell {
    int row = 0;
    int col = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// One tile of a burst or of the end of a board: its cell (index as rules::Board numbers them) and
// the points it pays (a burst) or takes off the end bonus (the end).
struct TileValue {
    std::uint8_t cell = 0;
    int value = 0;
    friend bool operator==(const TileValue&, const TileValue&) = default;
};

// A tile put on the board by the session (survival's new tiles).
struct NewTile {
    std::uint8_t cell = 0;
    rules::Tile kind = rules::kEmpty;
    friend bool operator==(const NewTile&, const NewTile&) = default;
};

// What happens when a board has no move left. Survival turns every tile to stone and deals new
// tiles into the empty cells while there is room; the other modes burst the tiles left, paying
// the end bonus less what each of the first ten takes off it.
struct Ending {
    bool reached = false;     // the board has no move left
    bool gameOver = false;    // nothing more to play on this session
    int tilesLeft = 0;        // tiles on the board when it ended (stones not counted)
    int bonus = 0;            // the end bonus added to the score
    // The tiles left, in the order they burst at the end (top row first, each row from the left),
    // each with what it takes off the bonus (rules::endBonusTileValue).
    std::vector<TileValue> bonusTiles;
    // The level mode: whether the score with the bonus reached the target, and the coins paid.
    bool levelPassed = false;
    int coins = 0;
    // Survival: every tile turned to stone, and the tiles dealt into the empty cells (column by
    // column from the left, each from the bottom up); a board that still has no move then, or that
    // had no room for new tiles, ends the game.
    bool stones = false;
    std::vector<NewTile> newTiles;
};

// What a move did. A move that does nothing (a cell with no group of two or more, a stone, a cell
// off the board, a finished game) is not `accepted` and changes nothing.
struct Outcome {
    bool accepted = false;
    rules::Tile kind = rules::kEmpty;
    // The tiles that burst, in the order they go (cell order), each with its points.
    std::vector<TileValue> burst;
    int points = 0;  // the burst's points, the sum of its tiles'
    std::vector<rules::Fall> falls;
    std::vector<rules::ColumnShift> shifts;
    // The cells a recolour or the colour picker painted, with their new colour.
    std::vector<NewTile> painted;
    Ending ending;
};

// A move of a replay: a tap on a cell, a step back or forward in the history, or a play item on a
// cell (the colour picker with the colour picked).
struct Move {
    enum class Kind : std::uint8_t { Tap, Undo, Redo, Hammer, Recolour, Paint };
    Kind kind = Kind::Tap;
    Cell cell;
    int colour = -1;
    static Move tap(int row, int col) { return {Kind::Tap, {row, col}}; }
    static Move undo() { return {Kind::Undo, {}}; }
    static Move redo() { return {Kind::Redo, {}}; }
    static Move hammer(int row, int col) { return {Kind::Hammer, {row, col}}; }
    static Move recolour(int row, int col) { return {Kind::Recolour, {row, col}}; }
    static Move paint(int row, int col, int colour) { return {Kind::Paint, {row, col}, colour}; }
    friend bool operator==(const Move&, const Move&) = default;
};

// Moves as text: "R,C" a tap (row from the bottom; "R C" and the solver's "[R, C]" read the same),
// "undo", "redo", "hammer R,C", "recolour R,C", "paint R,C K" (K the colour), apart by spaces,
// commas or line breaks. A word that is none of these gives nullopt and names it in `error`.
std::optional<std::vector<Move>> parseMoves(const std::string& text, std::string* error = nullptr);
std::string formatMoves(const std::vector<Move>& moves);

class Session {
public:
    // Deals a new board of `setup` (setup.valid() should hold; an invalid size is cut to fit).
    explicit Session(const Setup& setup);
    // Goes on with a board saved mid-game: its tiles, its score, and the deal with `drawn` tiles
    // already dealt (survival's new tiles continue from there).
    Session(const Setup& setup, const rules::Board& board, int score, std::uint32_t drawn);

    const Setup& setup() const { return setup_; }
    const ModeRules& modeRules() const { return rules_; }
    const rules::Board& board() const { return now_.board; }
    // Every point the board's moves have made, those of tiles still waiting to burst on screen
    // included.
    int score() const { return now_.score; }
    // The points the bursts of this board made (the level mode's coins are counted from them).
    int boardPoints() const { return now_.boardPoints; }
    // The deal as far as it has dealt (to save it and go on later).
    const rules::Deal& deal() const { return now_.deal; }
    // The level mode's target for this level (0 in the other modes).
    int target() const;
    // The board is over (no move left, and no stones to go on with), and, beyond that, the game.
    bool boardOver() const { return ending_.reached && (ending_.gameOver || ending_.levelPassed); }
    bool gameOver() const { return ending_.gameOver; }
    const Ending& lastEnding() const { return ending_; }

    // Whether a tap on `cell` would burst a group.
    bool canBurst(Cell cell) const;
    // The group a tap on `cell` would burst (no cells when it bursts nothing).
    rules::Group groupAt(Cell cell) const;
    // The idle hint: the largest group a tap bursts (never stones), none when no move is left.
    rules::Group hint() const;

    // ---- whole moves: each leaves the board settled and ended when no move is left ----
    // Bursts the group at `cell`: its tiles go, tiles fall, columns close up, and a board left
    // without moves ends. A burst of the player's own forgets what was undone.
    Outcome tap(Cell cell);
    // The level mode's play items (the screen has had them paid, see payForItem). The hammer
    // bursts the tile at `cell` and its neighbours (blockAround), the tile itself paying 10 for
    // each of them, then tiles fall and columns close up; the block recolour paints the same cells
    // one colour drawn from the session's stream; the colour picker paints the tile `colour`.
    // Not accepted on an empty cell, on a finished board or outside the level mode.
    Outcome useItem(Item item, Cell cell, int colour = -1);
    static constexpr int kHammerPointsPerTile = 10;
    // Plays one move of a replay as a whole move; a tap that bursts nothing, or an undo or redo
    // with nothing to step to, is not accepted.
    Outcome play(const Move& move);
    // Replays `moves` on a new session of `setup`. Stops at the first move that is not accepted
    // and names it in `error` (if given); the level mode goes on to the next level after a passed
    // one.
    static Session replay(const Setup& setup, const std::vector<Move>& moves, std::string* error = nullptr);

    // ---- the same moves a step at a time, as the board on screen plays them ----
    // The screen lets tiles burst one after another and settles the board only once they have all
    // gone, and a tap may come meanwhile: burst() takes the group off the board and leaves the
    // holes; settle() lets the tiles fall and the columns close up; checkEnd() ends a board
    // without moves. `stillWaiting` are the cells of earlier bursts whose tiles have not burst on
    // screen yet: they are numbered again with the new group, in cell order, and their points
    // replaced (the outcome lists them with the group).
    Outcome burst(Cell cell, const std::vector<std::uint8_t>& stillWaiting = {});
    // The hammer's blow on `cell` without settling: the tiles of its block go, waiting tiles in
    // the block (they are in it too) lose their points, the struck tile pays 10 for each.
    Outcome strike(Cell cell, const std::vector<std::uint8_t>& stillWaiting = {});
    // The colour of the next block recolour, drawn from the session's stream.
    int drawRecolour();
    // Paints the tile at `index` (false for an empty cell or a colour out of range).
    bool paint(int index, int colour);
    // Whether tiles have gone since the board last settled.
    bool settled() const { return settled_; }
    // Tiles fall and columns close up; the outcome gives the falls and the shifts.
    Outcome settle();
    // When no move is left: the end bonus and the level's result, or survival's stones and new
    // tiles (one step: a board of new tiles without moves ends at the next call), or the end.
    // Nothing (not reached) while a move is left.
    Ending checkEnd();

    // ---- the history (the classic and survival modes) ----
    // Undo goes back to the board as it stood settled before the last burst (a burst made before
    // the board settled from the one before goes back with it); redo bursts the cell of the last
    // undone burst again, on a settled board (a cell that no longer holds a group forgets
    // everything undone).
    bool canUndo() const { return rules_.keepsHistory() && !boardOver() && !records_.empty(); }
    bool canRedo() const { return rules_.keepsHistory() && !boardOver() && !redo_.empty(); }
    bool undo();
    Outcome redo();
    // Positions kept for undo, and undone bursts kept for redo (kept, also while the board's end
    // makes them unusable).
    int undoDepth() const { return static_cast<int>(records_.size()); }
    int redoDepth() const { return static_cast<int>(redo_.size()); }
    // Forgets the history: the board as it stands is the start.
    void clearHistory();
    // The taps that made the board as it stands from its deal, each on the board as it stood
    // settled before it: what a replay of whole moves (the score service's) plays again. None
    // when they are not all known: a board restored mid-game or whose history was cleared, a
    // play item, or a burst made before the board had settled from the one before (its cell is
    // on a board with holes, and its tiles are numbered with those still waiting).
    std::optional<std::vector<Cell>> wholeMoveTaps() const;

    // The level mode: the next level after a passed one (part level of the deal, the score
    // carried on). False when the last board did not pass its level.
    bool startNextLevel();

private:
    struct Position {
        rules::Board board;
        int score = 0;
        int boardPoints = 0;
        rules::Deal deal = rules::Deal(0);
        // The stream of the session's other random draws (the block recolour's colour), seeded
        // from the deal.
        std::uint64_t draws = 0;
    };
    struct Record {
        Position position;
        int seed;  // the cell the burst was started from, or -1
    };
    void dealBoard();
    void remember(int seed);
    // Numbers `cells` (cell order) and the still-waiting ones together, adds the points.
    void payBurst(Outcome& out, std::vector<std::uint8_t> cells, const std::vector<std::uint8_t>& stillWaiting);
    // The two ends of a board without moves: survival's stones and new tiles (or its end), and
    // the other modes' end bonus (with the level's result).
    void turnToStone(Ending& ending);
    void payEndBonus(Ending& ending);
    // A whole move: settles and ends the board after a burst.
    void finishMove(Outcome& out);

    Setup setup_;
    ModeRules rules_;
    Position now_;
    // The board as it last stood settled (what undo records keep).
    Position settledPosition_;
    bool settled_ = true;
    std::vector<Record> records_;
    std::vector<int> redo_;
    bool tapsKnown_ = true;  // see wholeMoveTaps
    // Points given to the tiles burst since the board last settled, by cell.
    std::array<int, rules::kMaxCells> unsettledPoints_{};
    Ending ending_;
};

}  // namespace play
