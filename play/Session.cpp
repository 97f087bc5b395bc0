// The session: moves on a board and what they do.
#include "play/Session.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>
#include <utility>

namespace play {

// Turns each move into changes of one position (board, score, deal and draw stream) and reports
// them as an Outcome. A burst or hammer blow empties cells and pays points, settle() then drops
// the tiles and closes the columns, and checkEnd() pays the end bonus or turns tiles to stone;
// finishMove() runs the last two for whole moves. now_ is the live position and may have holes,
// while settledPosition_ is the last one without them, which undo goes back to. Points given since
// the last settle stay in unsettledPoints_, so overlapping bursts can be repriced. Random draws
// depend only on the deal number and part, which lets replay() repeat a game from its setup and
// moves.
Setup Setup::forMode(Mode mode, std::uint32_t deal, int level) {
    Setup setup;
    setup.mode = mode;
    if (mode == Mode::Level) setup.rows = setup.cols = 10;
    setup.deal = deal;
    // The level is raised to 1 before the part is taken from it, so level 0 gives part 0 instead
    // of wrapping round to a huge unsigned number.
    setup.level = std::max(level, 1);
    if (mode == Mode::Level) setup.part = static_cast<std::uint32_t>(setup.level - 1);
    return setup;
}

bool Setup::valid() const {
    return rows >= 1 && rows <= rules::kMaxRows && cols >= 1 && cols <= rules::kMaxCols && colours >= 1 &&
           colours <= rules::kColourCount && level >= 1;
}

namespace {
// Cuts sizes and counts into range, so the board has at least one cell and at least one colour to
// draw: 0 rows become 1, and 20 become 15. Deal, part and score pass through unchanged.
Setup fitted(Setup setup) {
    setup.rows = std::clamp(setup.rows, 1, rules::kMaxRows);
    setup.cols = std::clamp(setup.cols, 1, rules::kMaxCols);
    setup.colours = std::clamp(setup.colours, 1, rules::kColourCount);
    setup.level = std::max(setup.level, 1);
    return setup;
}

std::uint32_t partOf(const Setup& setup) { return setup.part; }

// One step of splitmix64, the game's generator (rules::Deal draws the tiles with it too).
std::uint64_t splitmix(std::uint64_t& state) {
    // The state moves on by a fixed step and the result is mixed from a copy, so the caller must
    // keep the state for the next draw. The unsigned arithmetic is meant to wrap at 64 bits.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The session's own stream starts apart from the deal's tiles: the same number and part, mixed
// with a constant of its own.
std::uint64_t drawsSeed(std::uint32_t deal, std::uint32_t part) {
    // The deal fills the high 32 bits and the part the low 32, so no two pairs share a starting
    // state: deal 1, part 2 gives 0x0000000100000002 before the constant is mixed in.
    std::uint64_t state = ((static_cast<std::uint64_t>(deal) << 32) | part) ^ 0x5265636f6c6f7572ULL;
    return splitmix(state);
}

// Adds in 64 bits, where two ints cannot overflow, and holds the sum at the int limits: INT32_MAX
// plus 5 stays INT32_MAX.
int clampedAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

// setup_ is declared before rules_, so the mode is already in place when rules_ reads it. The
// score is set before the deal because dealBoard() copies the whole position into
// settledPosition_.
Session::Session(const Setup& setup) : setup_(fitted(setup)), rules_{setup_.mode} {
    now_.score = setup_.score;
    dealBoard();
}

// Takes the board as already settled. The taps that led to it are unknown, so wholeMoveTaps()
// gives nothing for this board.
Session::Session(const Setup& setup, const rules::Board& board, int score, std::uint32_t drawn)
    : setup_(fitted(setup)), rules_{setup_.mode} {
    now_.board = board;
    now_.score = score;
    now_.deal = rules::Deal(setup_.deal, partOf(setup_), drawn);
    now_.draws = drawsSeed(setup_.deal, partOf(setup_));
    settledPosition_ = now_;
    tapsKnown_ = false;
}

void Session::dealBoard() {
    now_.board = rules::Board(setup_.rows, setup_.cols);
    now_.deal = rules::Deal(setup_.deal, partOf(setup_));
    now_.draws = drawsSeed(setup_.deal, partOf(setup_));
    // Only the board's own points start again; the score is left alone, since a level's board
    // carries on from the score before it.
    now_.boardPoints = 0;
    // Row-major from the bottom row, the order the board layer deals its cells.
    for (int index = 0; index < now_.board.cellCount(); ++index)
        now_.board.setIndex(index, static_cast<rules::Tile>(now_.deal.nextKind(setup_.colours)));
    settledPosition_ = now_;
    settled_ = true;
    tapsKnown_ = true;
}

int Session::target() const { return setup_.mode == Mode::Level ? ModeRules::levelTarget(setup_.level) : 0; }

rules::Group Session::groupAt(Cell cell) const {
    const rules::Board& now = board();
    if (!now.inside(cell.row, cell.col)) return {};
    rules::Group group = now.groupAt(cell.row, cell.col);
    // A lone tile is no group, and stones form none under rules that make them inert. Callers can
    // therefore test the size alone.
    if (group.size() < 2 || (group.kind == rules::kStone && rules_.stones() == rules::Stones::Inert)) return {};
    return group;
}

// An ending that only turned tiles to stone does not block taps: boardOver() also needs a lost
// game or a passed level.
bool Session::canBurst(Cell cell) const { return !ending_.gameOver && !boardOver() && groupAt(cell).size() >= 2; }

rules::Group Session::hint() const { return board().largestGroup(rules_.stones()); }

void Session::remember(int seed) {
    if (!rules_.keepsHistory()) return;
    // What undo goes back to is the board as it last stood settled.
    records_.push_back({settledPosition_, seed});
}

void Session::payBurst(Outcome& out, std::vector<std::uint8_t> cells, const std::vector<std::uint8_t>& stillWaiting) {
    // Waiting cells outside the board or already in the group are skipped, so no cell is numbered
    // or paid twice.
    for (std::uint8_t cell : stillWaiting)
        if (cell < now_.board.cellCount() && std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
    std::sort(cells.begin(), cells.end());
    int gained = 0;
    // Points depend on a tile's place in cell order, so a new group can renumber waiting tiles.
    // Only the difference from what a cell was given before is added. If cell 5 was paid as tile 1
    // and cell 2 now joins it, cell 2 becomes tile 1 and cell 5 tile 2, and the score grows by
    // just the second tile's points.
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int points = rules::burstTilePoints(static_cast<int>(k) + 1);
        out.burst.push_back({cells[k], points});
        int& given = unsettledPoints_[cells[k]];
        gained += points - given;
        given = points;
    }
    out.points = gained;
    now_.score = clampedAdd(now_.score, gained);
    now_.boardPoints = clampedAdd(now_.boardPoints, gained);
}

Outcome Session::burst(Cell cell, const std::vector<std::uint8_t>& stillWaiting) {
    Outcome out;
    if (!canBurst(cell)) return out;
    const rules::Group group = groupAt(cell);
    // A burst of the player's own: what was undone before it can no longer be done again.
    redo_.clear();
    // Tested before this burst clears settled_: a burst on a board with holes cannot be given as a
    // tap on a settled one.
    if (!settled_) tapsKnown_ = false;
    remember(now_.board.indexOf(cell.row, cell.col));
    out.accepted = true;
    out.kind = group.kind;
    payBurst(out, std::vector<std::uint8_t>(group.cells.begin(), group.cells.end()), stillWaiting);
    now_.board.remove(group);
    settled_ = false;
    return out;
}

Outcome Session::strike(Cell cell, const std::vector<std::uint8_t>& stillWaiting) {
    Outcome out;
    tapsKnown_ = false;
    const rules::Board& before = board();
    if (setup_.mode != Mode::Level || boardOver() || ending_.gameOver || !before.inside(cell.row, cell.col)) return out;
    const int index = before.indexOf(cell.row, cell.col);
    if (before.atIndex(index) == rules::kEmpty) return out;
    // The block takes the tiles still waiting to burst on screen where they stand, as tiles.
    rules::Board withWaiting = before;
    // The waiting tiles have already left the board, and blockAround passes over empty cells. Kind
    // 0 is only a placeholder in the copy; now_.board keeps its holes.
    for (std::uint8_t waiting : stillWaiting)
        if (waiting < withWaiting.cellCount() && withWaiting.atIndex(waiting) == rules::kEmpty) withWaiting.setIndex(waiting, 0);
    const std::vector<std::uint8_t> block = blockAround(withWaiting, index);
    out.accepted = true;
    out.kind = before.atIndex(index);
    // The struck cell carries the whole block's points: a block of six puts 60 on it and 0 on the
    // other five.
    const int points = kHammerPointsPerTile * static_cast<int>(block.size());
    int gained = 0;
    for (std::uint8_t c : block) {
        const int value = c == index ? points : 0;
        out.burst.push_back({c, value});
        // Takes back what a waiting tile was paid by its earlier burst. If one tile of that block
        // of six had been given 7, the score gains 53.
        gained += value - unsettledPoints_[c];
        unsettledPoints_[c] = value;
        now_.board.setIndex(c, rules::kEmpty);
    }
    out.points = gained;
    now_.score = clampedAdd(now_.score, gained);
    now_.boardPoints = clampedAdd(now_.boardPoints, gained);
    settled_ = false;
    return out;
}

int Session::drawRecolour() {
    const std::uint64_t high = splitmix(now_.draws) >> 32;
    // Scales the high 32 bits to 0 up to colours − 1 without a remainder: with 5 colours, a draw
    // of 0x80000000 is half the range and gives 2.
    return static_cast<int>((high * static_cast<std::uint64_t>(setup_.colours)) >> 32);
}

bool Session::paint(int index, int colour) {
    tapsKnown_ = false;
    if (index < 0 || index >= now_.board.cellCount() || now_.board.atIndex(index) == rules::kEmpty) return false;
    if (colour < 0 || colour >= setup_.colours) return false;
    now_.board.setIndex(index, static_cast<rules::Tile>(colour));
    // Painting a settled board is not followed by settle(), so the settled copy is painted too;
    // otherwise it would keep the old colour. On a board with holes, the next settle() copies the
    // paint along.
    if (settled_) settledPosition_.board.setIndex(index, static_cast<rules::Tile>(colour));
    return true;
}

Outcome Session::settle() {
    Outcome out;
    rules::Falls falls;
    // The falls come first, so the column shifts describe a board whose tiles have already
    // dropped. The outcome keeps the two lists apart for playing in that order.
    now_.board.fall(&falls);
    out.falls.assign(falls.begin(), falls.end());
    rules::ColumnShifts shifts;
    now_.board.closeColumns(&shifts);
    out.shifts.assign(shifts.begin(), shifts.end());
    out.accepted = true;
    // These points are kept by cell, and the cells now hold other tiles. Left in place, they would
    // be taken off the next burst there.
    unsettledPoints_.fill(0);
    settled_ = true;
    settledPosition_ = now_;
    return out;
}

// Acts on each call that finds no move, paying the bonus again if the board has not changed, so
// call it once for each settled board. While a move is left, ending_ keeps its earlier value.
Ending Session::checkEnd() {
    Ending ending;
    if (now_.board.hasMove(rules_.stones())) return ending;
    ending.reached = true;
    // Counted before the ending is carried out, because turning the tiles to stone changes the
    // count.
    ending.tilesLeft = now_.board.tileCount(rules_.stones());
    if (rules_.paysEndBonus()) payEndBonus(ending);
    else turnToStone(ending);
    ending_ = ending;
    return ending;
}

void Session::turnToStone(Ending& ending) {
    // Survival: with room on the board every tile turns to stone and new tiles fill the empty
    // cells; a board too full for that ends the game.
    rules::Board& board = now_.board;
    if (board.cellCount() - board.tileCount() < ModeRules::kEmptyCellsForStones) {
        ending.gameOver = true;
        return;
    }
    ending.stones = true;
    // Column by column from the bottom up is part of the result: it decides which cell gets which
    // drawn tile, so another order would break replays. Each cell is visited once, so a tile dealt
    // here is not turned to stone in the same pass. The history is cleared only after the loop,
    // since that also saves the finished board as the settled one.
    for (int col = 0; col < board.cols(); ++col) {
        for (int row = 0; row < board.rows(); ++row) {
            const int index = board.indexOf(row, col);
            if (board.atIndex(index) != rules::kEmpty) {
                board.setIndex(index, rules::kStone);
                continue;
            }
            const auto kind = static_cast<rules::Tile>(now_.deal.nextKind(setup_.colours));
            board.setIndex(index, kind);
            ending.newTiles.push_back({static_cast<std::uint8_t>(index), kind});
        }
    }
    // The stones can never be undone, nor the bursts before them done again.
    clearHistory();
}

void Session::payEndBonus(Ending& ending) {
    const rules::Board& board = now_.board;
    int k = 0;
    for (int row = board.rows() - 1; row >= 0; --row) {
        for (int col = 0; col < board.cols(); ++col) {
            const int index = board.indexOf(row, col);
            if (board.atIndex(index) == rules::kEmpty) continue;
            // The place in this order, counted from 0, sets what a tile takes off the bonus. The
            // tiles are only listed; the board still holds them afterwards.
            ending.bonusTiles.push_back({static_cast<std::uint8_t>(index), rules::endBonusTileValue(k++)});
        }
    }
    ending.bonus = rules::endBonus(ending.tilesLeft);
    const int pointsBeforeBonus = now_.boardPoints;
    now_.score = clampedAdd(now_.score, ending.bonus);
    if (setup_.mode == Mode::Level) {
        ending.coins = ModeRules::levelCoins(pointsBeforeBonus, ending.tilesLeft);
        // The bonus is already in the score here, and reaching the target exactly is enough: with
        // a target of 1000, 900 points and a bonus of 100 pass.
        ending.levelPassed = now_.score >= target();
        ending.gameOver = !ending.levelPassed;
    } else {
        ending.gameOver = true;
    }
}

void Session::finishMove(Outcome& out) {
    // Only the falls and shifts are copied, so the burst, its kind and its points stay in the
    // caller's outcome.
    const Outcome settledNow = settle();
    out.falls = settledNow.falls;
    out.shifts = settledNow.shifts;
    out.ending = checkEnd();
    // Survival's new tiles may leave no move either: then the game is over.
    if (out.ending.stones) {
        const Ending after = checkEnd();
        if (after.reached) {
            out.ending.gameOver = true;
            // The second check has overwritten ending_ with its own result. The first ending goes
            // back, marked as game over, so lastEnding() still lists the stones and new tiles.
            ending_ = out.ending;
        }
    }
}

Outcome Session::tap(Cell cell) {
    Outcome out = burst(cell);
    if (out.accepted) finishMove(out);
    return out;
}

Outcome Session::useItem(Item item, Cell cell, int colour) {
    // strike() makes its own checks of mode, ending and cell, so the hammer leaves before the ones
    // below.
    if (item == Item::Hammer) {
        Outcome out = strike(cell);
        if (out.accepted) finishMove(out);
        return out;
    }
    Outcome out;
    const rules::Board& before = board();
    if (setup_.mode != Mode::Level || boardOver() || ending_.gameOver || !before.inside(cell.row, cell.col)) return out;
    const int index = before.indexOf(cell.row, cell.col);
    if (before.atIndex(index) == rules::kEmpty) return out;
    if (item == Item::ColourPicker && (colour < 0 || colour >= setup_.colours)) return out;
    const std::vector<std::uint8_t> block =
        item == Item::ColourPicker ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(index)} : blockAround(before, index);
    // Drawn only once every check has passed, so a refused use does not move the stream and later
    // recolours keep their colours.
    const int kind = item == Item::BlockRecolour ? drawRecolour() : colour;
    out.accepted = true;
    // Read before painting, because before refers to the live board and would show the new colour
    // afterwards.
    out.kind = before.atIndex(index);
    for (std::uint8_t c : block) {
        paint(c, kind);
        out.painted.push_back({c, static_cast<rules::Tile>(kind)});
    }
    // Painting leaves no holes, so there is nothing to settle, but it can split the last group and
    // so end the board.
    out.ending = checkEnd();
    return out;
}

bool Session::undo() {
    if (!canUndo()) return false;
    // A copy, since the record is removed from the list before its position is put back.
    const Record record = records_.back();
    records_.pop_back();
    // The burst undone can be done again, when its cell is known.
    if (record.seed >= 0) redo_.push_back(record.seed);
    else redo_.clear();
    now_ = record.position;
    settledPosition_ = now_;
    settled_ = true;
    // The restored score no longer includes points paid since that settled board, so nothing may
    // be taken back for them.
    unsettledPoints_.fill(0);
    ending_ = {};
    return true;
}

Outcome Session::redo() {
    Outcome out;
    if (!canRedo()) return out;
    const int seed = redo_.back();
    const Cell cell{now_.board.rowOf(seed), now_.board.colOf(seed)};
    if (!canBurst(cell)) {
        redo_.clear();
        return out;
    }
    // burst() forgets everything undone, so the remaining cells are set aside and put back after
    // it. With 40 and 17 undone, 17 bursts again and 40 stays for the next redo. The board is left
    // unsettled; play() finishes the move.
    std::vector<int> undone = redo_;
    undone.pop_back();
    out = burst(cell);
    redo_ = std::move(undone);
    return out;
}

void Session::clearHistory() {
    tapsKnown_ = false;
    records_.clear();
    redo_.clear();
    settledPosition_ = now_;
}

bool Session::startNextLevel() {
    // Clearing the ending below makes a second call return false until the new level is passed
    // too.
    if (setup_.mode != Mode::Level || !ending_.levelPassed) return false;
    const int score = now_.score;
    ++setup_.level;
    // Must be set before dealBoard(), which takes both the tiles and the draw stream from the
    // part.
    setup_.part = static_cast<std::uint32_t>(setup_.level - 1);
    records_.clear();
    redo_.clear();
    ending_ = {};
    unsettledPoints_.fill(0);
    dealBoard();
    now_.score = score;
    settledPosition_ = now_;
    return true;
}

Outcome Session::play(const Move& move) {
    Outcome out;
    switch (move.kind) {
        case Move::Kind::Tap: return tap(move.cell);
        case Move::Kind::Undo: out.accepted = undo(); break;
        case Move::Kind::Redo:
            // redo() only bursts, so the settling and the end check follow here; undo() already
            // puts back a settled board.
            out = redo();
            if (out.accepted) finishMove(out);
            break;
        case Move::Kind::Hammer: return useItem(Item::Hammer, move.cell);
        case Move::Kind::Recolour: return useItem(Item::BlockRecolour, move.cell);
        case Move::Kind::Paint: return useItem(Item::ColourPicker, move.cell, move.colour);
    }
    return out;
}

Session Session::replay(const Setup& setup, const std::vector<Move>& moves, std::string* error) {
    Session session(setup);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // The next level starts only when another move follows, so a replay that ends on a passed
        // level returns that board with its ending.
        if (session.lastEnding().levelPassed) session.startNextLevel();
        if (!session.play(moves[i]).accepted) {
            if (error) *error = "move " + std::to_string(i + 1) + " (" + formatMoves({moves[i]}) + ") does nothing";
            return session;
        }
    }
    return session;
}

std::optional<std::vector<Move>> parseMoves(const std::string& text, std::string* error) {
    // Words are apart by spaces, commas and brackets, so that "3,4", "3, 4" and the solver's
    // "[3, 4]" all read as a tap. A cell is two numbers; an item's name comes before its cell, and
    // the colour picker's colour after it.
    std::string spaced = text;
    for (char& ch : spaced)
        if (ch == ',' || ch == '[' || ch == ']') ch = ' ';
    std::istringstream in(spaced);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    auto number = [&](std::size_t i, int& value) {
        // Three digits at most keep stoi within range, and a sign is refused as no digit. Whether
        // the cell is on the board is left to the session that plays the move.
        if (i >= words.size() || words[i].empty() || words[i].size() > 3) return false;
        for (char ch : words[i])
            if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        value = std::stoi(words[i]);
        return true;
    };
    std::vector<Move> moves;
    for (std::size_t i = 0; i < words.size();) {
        const std::string& word = words[i];
        Move move;
        int row = 0, col = 0;
        if (word == "undo" || word == "redo") {
            moves.push_back(word == "undo" ? Move::undo() : Move::redo());
            ++i;
            continue;
        }
        // at reads ahead while i stays on the move's first word. For "paint 3,4 2" the name is
        // word 0, the row and column are words 1 and 2, the colour is word 3, and the next move
        // starts at word 4.
        std::size_t at = i;
        if (word == "hammer") move.kind = Move::Kind::Hammer, ++at;
        else if (word == "recolour") move.kind = Move::Kind::Recolour, ++at;
        else if (word == "paint") move.kind = Move::Kind::Paint, ++at;
        if (!number(at, row) || !number(at + 1, col)) {
            if (error) *error = "\"" + word + "\" is no move (a cell R,C, undo, redo, hammer R,C, recolour R,C or paint R,C K)";
            return std::nullopt;
        }
        move.cell = {row, col};
        at += 2;
        if (move.kind == Move::Kind::Paint) {
            if (!number(at, move.colour)) {
                if (error) *error = "paint " + std::to_string(row) + "," + std::to_string(col) + " without its colour";
                return std::nullopt;
            }
            ++at;
        }
        moves.push_back(move);
        i = at;
    }
    return moves;
}

std::string formatMoves(const std::vector<Move>& moves) {
    std::string text;
    for (const Move& move : moves) {
        if (!text.empty()) text += ' ';
        switch (move.kind) {
            // continue goes on to the next move, since undo and redo have no cell to write.
            case Move::Kind::Undo: text += "undo"; continue;
            case Move::Kind::Redo: text += "redo"; continue;
            case Move::Kind::Hammer: text += "hammer "; break;
            case Move::Kind::Recolour: text += "recolour "; break;
            case Move::Kind::Paint: text += "paint "; break;
            case Move::Kind::Tap: break;
        }
        text += std::to_string(move.cell.row) + "," + std::to_string(move.cell.col);
        if (move.kind == Move::Kind::Paint) text += " " + std::to_string(move.colour);
    }
    return text;
}

// Reads the records oldest first, so the taps come in playing order without those undone. A fresh
// deal gives an empty list, which is not the same as no answer.
std::optional<std::vector<Cell>> Session::wholeMoveTaps() const {
    if (!tapsKnown_ || !rules_.keepsHistory()) return std::nullopt;
    std::vector<Cell> taps;
    for (const Record& record : records_) {
        if (record.seed < 0) return std::nullopt;
        // Row and column come from the recorded board, the one the tap was made on.
        taps.push_back({record.position.board.rowOf(record.seed), record.position.board.colOf(record.seed)});
    }
    return taps;
}

}  // namespace play
