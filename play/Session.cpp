// The session: moves on a board and what they do.
#include "play/Session.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>
#include <utility>

namespace play {

Setup Setup::forMode(Mode mode, std::uint32_t deal, int level) {
    Setup setup;
    setup.mode = mode;
    if (mode == Mode::Level) setup.rows = setup.cols = 10;
    setup.deal = deal;
    setup.level = std::max(level, 1);
    return setup;
}

bool Setup::valid() const {
    return rows >= 1 && rows <= rules::kMaxRows && cols >= 1 && cols <= rules::kMaxCols && colours >= 1 &&
           colours <= rules::kColourCount && level >= 1;
}

namespace {
Setup fitted(Setup setup) {
    setup.rows = std::clamp(setup.rows, 1, rules::kMaxRows);
    setup.cols = std::clamp(setup.cols, 1, rules::kMaxCols);
    setup.colours = std::clamp(setup.colours, 1, rules::kColourCount);
    setup.level = std::max(setup.level, 1);
    return setup;
}

// The part of the deal a board takes: the level mode deals part level − 1, the others part 0.
std::uint32_t partOf(const Setup& setup) {
    return setup.mode == Mode::Level ? static_cast<std::uint32_t>(setup.level - 1) : 0u;
}

// One step of splitmix64, the game's generator (rules::Deal draws the tiles with it too).
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The session's own stream starts apart from the deal's tiles: the same number and part, mixed
// with a constant of its own.
std::uint64_t drawsSeed(std::uint32_t deal, std::uint32_t part) {
    std::uint64_t state = ((static_cast<std::uint64_t>(deal) << 32) | part) ^ 0x5265636f6c6f7572ULL;
    return splitmix(state);
}

int clampedAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

Session::Session(const Setup& setup) : setup_(fitted(setup)), rules_{setup_.mode} {
    history_.push_back({});
    dealBoard();
}

Session::Session(const Setup& setup, const rules::Board& board, int score, std::uint32_t drawn)
    : setup_(fitted(setup)), rules_{setup_.mode} {
    Position start;
    start.board = board;
    start.score = score;
    start.deal = rules::Deal(setup_.deal, partOf(setup_), drawn);
    start.draws = drawsSeed(setup_.deal, partOf(setup_));
    history_.push_back(start);
}

void Session::dealBoard() {
    Position& start = current();
    start.board = rules::Board(setup_.rows, setup_.cols);
    start.deal = rules::Deal(setup_.deal, partOf(setup_));
    start.draws = drawsSeed(setup_.deal, partOf(setup_));
    start.boardPoints = 0;
    // Row-major from the bottom row, the order the board layer deals its cells.
    for (int index = 0; index < start.board.cellCount(); ++index)
        start.board.setIndex(index, static_cast<rules::Tile>(start.deal.nextKind(setup_.colours)));
}

int Session::target() const { return setup_.mode == Mode::Level ? ModeRules::levelTarget(setup_.level) : 0; }

rules::Group Session::groupAt(Cell cell) const {
    const rules::Board& now = board();
    if (!now.inside(cell.row, cell.col)) return {};
    rules::Group group = now.groupAt(cell.row, cell.col);
    if (group.size() < 2 || (group.kind == rules::kStone && rules_.stones() == rules::Stones::Inert)) return {};
    return group;
}

bool Session::canBurst(Cell cell) const { return !ending_.gameOver && !boardOver() && groupAt(cell).size() >= 2; }

rules::Group Session::hint() const { return board().largestGroup(rules_.stones()); }

void Session::pushPosition() {
    // A new position forgets the ones undone after the current one.
    history_.resize(position_ + 1);
    if (rules_.keepsHistory()) {
        history_.push_back(history_.back());
        ++position_;
    }
}

Outcome Session::tap(Cell cell) {
    Outcome out;
    if (!canBurst(cell)) return out;
    const rules::Group group = groupAt(cell);
    pushPosition();
    Position& now = current();
    out.accepted = true;
    out.kind = group.kind;
    std::vector<std::uint8_t> cells(group.cells.begin(), group.cells.end());
    std::sort(cells.begin(), cells.end());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int points = rules::burstTilePoints(static_cast<int>(k) + 1);
        out.burst.push_back({cells[k], points});
        out.points += points;
    }
    now.score = clampedAdd(now.score, out.points);
    now.boardPoints = clampedAdd(now.boardPoints, out.points);
    now.board.remove(group);
    rules::Falls falls;
    now.board.fall(&falls);
    out.falls.assign(falls.begin(), falls.end());
    rules::ColumnShifts shifts;
    now.board.closeColumns(&shifts);
    out.shifts.assign(shifts.begin(), shifts.end());
    settleEnding(out);
    return out;
}

void Session::settleEnding(Outcome& out) {
    ending_ = {};
    Position& now = current();
    if (!now.board.hasMove(rules_.stones())) endBoard(now, ending_);
    out.ending = ending_;
}

int Session::drawColour() {
    const std::uint64_t high = splitmix(current().draws) >> 32;
    return static_cast<int>((high * static_cast<std::uint64_t>(setup_.colours)) >> 32);
}

Outcome Session::useItem(Item item, Cell cell, int colour) {
    Outcome out;
    const rules::Board& before = board();
    if (setup_.mode != Mode::Level || boardOver() || ending_.gameOver || !before.inside(cell.row, cell.col)) return out;
    const int index = before.indexOf(cell.row, cell.col);
    if (before.atIndex(index) == rules::kEmpty) return out;
    if (item == Item::ColourPicker && (colour < 0 || colour >= setup_.colours)) return out;
    const std::vector<std::uint8_t> block =
        item == Item::ColourPicker ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(index)} : blockAround(before, index);
    pushPosition();
    Position& now = current();
    out.accepted = true;
    out.kind = now.board.atIndex(index);
    if (item == Item::Hammer) {
        for (std::uint8_t c : block) out.burst.push_back({c, c == index ? kHammerPointsPerTile * static_cast<int>(block.size()) : 0});
        out.points = kHammerPointsPerTile * static_cast<int>(block.size());
        now.score = clampedAdd(now.score, out.points);
        now.boardPoints = clampedAdd(now.boardPoints, out.points);
        for (std::uint8_t c : block) now.board.setIndex(c, rules::kEmpty);
        rules::Falls falls;
        now.board.fall(&falls);
        out.falls.assign(falls.begin(), falls.end());
        rules::ColumnShifts shifts;
        now.board.closeColumns(&shifts);
        out.shifts.assign(shifts.begin(), shifts.end());
    } else {
        const auto kind = static_cast<rules::Tile>(item == Item::BlockRecolour ? drawColour() : colour);
        for (std::uint8_t c : block) {
            now.board.setIndex(c, kind);
            out.painted.push_back({c, kind});
        }
    }
    settleEnding(out);
    return out;
}

void Session::endBoard(Position& now, Ending& ending) {
    ending.reached = true;
    rules::Board& board = now.board;
    ending.tilesLeft = board.tileCount(rules_.stones());
    if (!rules_.paysEndBonus()) {
        // Survival: while there is room, every tile turns to stone and new tiles fill the empty
        // cells; a board too full for that ends the game. The new tiles may leave no move either.
        while (!board.hasMove(rules_.stones())) {
            const int empty = board.cellCount() - board.tileCount();
            if (empty < ModeRules::kEmptyCellsForStones || ending.stones) {
                ending.gameOver = true;
                return;
            }
            ending.stones = true;
            for (int col = 0; col < board.cols(); ++col) {
                for (int row = 0; row < board.rows(); ++row) {
                    const int index = board.indexOf(row, col);
                    if (board.atIndex(index) != rules::kEmpty) {
                        board.setIndex(index, rules::kStone);
                        continue;
                    }
                    const auto kind = static_cast<rules::Tile>(now.deal.nextKind(setup_.colours));
                    board.setIndex(index, kind);
                    ending.newTiles.push_back({static_cast<std::uint8_t>(index), kind});
                }
            }
        }
        // The stones can never be undone, nor the bursts before them done again.
        clearHistory();
        return;
    }
    int k = 0;
    for (int row = board.rows() - 1; row >= 0; --row) {
        for (int col = 0; col < board.cols(); ++col) {
            const int index = board.indexOf(row, col);
            if (board.atIndex(index) == rules::kEmpty) continue;
            ending.bonusTiles.push_back({static_cast<std::uint8_t>(index), rules::endBonusTileValue(k++)});
        }
    }
    ending.bonus = rules::endBonus(ending.tilesLeft);
    const int pointsBeforeBonus = now.boardPoints;
    now.score = clampedAdd(now.score, ending.bonus);
    if (setup_.mode == Mode::Level) {
        ending.coins = ModeRules::levelCoins(pointsBeforeBonus, ending.tilesLeft);
        ending.levelPassed = now.score >= target();
        ending.gameOver = !ending.levelPassed;
    } else {
        ending.gameOver = true;
    }
}

bool Session::undo() {
    if (!canUndo()) return false;
    --position_;
    ending_ = {};
    return true;
}

bool Session::redo() {
    if (!canRedo()) return false;
    ++position_;
    ending_ = {};
    return true;
}

void Session::clearHistory() {
    const Position now = current();
    history_.assign(1, now);
    position_ = 0;
}

bool Session::startNextLevel() {
    if (setup_.mode != Mode::Level || !ending_.levelPassed) return false;
    const int score = current().score;
    ++setup_.level;
    history_.assign(1, {});
    position_ = 0;
    ending_ = {};
    dealBoard();
    current().score = score;
    return true;
}

Outcome Session::play(const Move& move) {
    Outcome out;
    switch (move.kind) {
        case Move::Kind::Tap: return tap(move.cell);
        case Move::Kind::Undo: out.accepted = undo(); break;
        case Move::Kind::Redo: out.accepted = redo(); break;
        case Move::Kind::Hammer: return useItem(Item::Hammer, move.cell);
        case Move::Kind::Recolour: return useItem(Item::BlockRecolour, move.cell);
        case Move::Kind::Paint: return useItem(Item::ColourPicker, move.cell, move.colour);
    }
    return out;
}

Session Session::replay(const Setup& setup, const std::vector<Move>& moves, std::string* error) {
    Session session(setup);
    for (std::size_t i = 0; i < moves.size(); ++i) {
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

}  // namespace play
