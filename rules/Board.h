// The rules of the board as a plain value: which tiles form a group, whether a move is left, how
// tiles fall and columns close up after a burst, the hint's choice and the end bonus. No engine,
// no nodes, no globals: a Board is 234 bytes that copy with memcpy, so that the board layer can
// ask it what happens and stage the answer with animations, and a bot or a solver can step
// through millions of positions.
//
// Cells are numbered row-major with row 0 at the bottom: index = row × cols + col, the order of
// the board layer's matrix, of the saved boards and of the undo records. Tiles are numbered as
// the game numbers them: -1 an empty cell, 0 to 4 the five colours, 5 a stone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rules/CellMask.h"

namespace rules {

using Tile = std::int8_t;
constexpr Tile kEmpty = -1;
constexpr Tile kStone = 5;
constexpr int kColourCount = 5;

// The largest board: 15 × 15, the size of the positions puzzle solvers are compared on. The game's
// own boards are smaller (the classic and survival modes play 14 rows of 12, the level mode 10 × 10).
constexpr int kMaxRows = 15;
constexpr int kMaxCols = 15;
constexpr int kMaxCells = kMaxRows * kMaxCols;
static_assert(kMaxCells <= 255, "a cell index fits in a byte");
// The cells are stored in whole eight-byte words, so that comparing and hashing take words.
constexpr int kCellStorage = (kMaxCells + 7) / 8 * 8;

// Whether stones form groups and moves like a sixth colour (the hint and the classic board's move
// test take them so), or never (the survival mode's move test, and what a player can burst:
// touching a stone does nothing).
enum class Stones : std::uint8_t { Match, Inert };

// A list of at most N values kept in place, for the results a step hands back without allocating.
template <class T, int N>
class FixedList {
public:
    void push(T value) { items_[size_++] = value; }
    void clear() { size_ = 0; }
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }

private:
    std::array<T, N> items_;
    int size_ = 0;
};

// A group: its tile kind and its cells in the order the flood fill reached them (the first is the
// cell it started from).
struct Group {
    Tile kind = kEmpty;
    FixedList<std::uint8_t, kMaxCells> cells;
    int size() const { return cells.size(); }
};

// A tile that fell within its column: from one cell index to another.
struct Fall {
    std::uint8_t from, to;
};
using Falls = FixedList<Fall, kMaxCells>;

// A column that moved left to close up an empty one: its whole content moved from one column to
// another, in the same rows.
struct ColumnShift {
    std::uint8_t from, to;
};
using ColumnShifts = FixedList<ColumnShift, kMaxCols>;

// The result of the move test: whether a move is left, and how many tiles the test looked at
// before it found one (every tile it counts when no move is left). The test walks the board
// column by column from the left, each from the bottom up.
struct MoveCheck {
    bool moveLeft = false;
    int tilesCounted = 0;
};

// A group as a search lists it: where its flood starts (its lowest cell), its size and kind, and
// the columns it spans; the cells themselves are marked in a GroupLabels.
struct GroupSummary {
    std::uint8_t first, size;
    Tile kind;
    std::uint8_t minCol, maxCol;
};
// For every cell, the number + 1 of the listed group it belongs to; 0 for a cell in no group of
// two or more.
using GroupLabels = std::array<std::uint8_t, kCellStorage>;
// Every board has fewer groups of two or more than this.
constexpr int kMaxGroups = kMaxCells / 2 + 1;

// ---- the rules on any grid of tiles ----
// A grid is anything with rows(), cols() and atIndex(index) → Tile, cells numbered as a Board's:
// a Board, or a view over the tiles of the board on screen, so that the screen asks the same rules
// without copying its tiles first.

using Seen = std::array<bool, kMaxCells>;

// Floods from the tile at `start` into `group` by a breadth-first search over same-kind neighbours
// (left, right, below, above), skipping and marking cells in `seen`. An empty start gives no cells.
template <class Grid>
void floodGroup(const Grid& grid, int start, Group& group, Seen& seen) {
    group.cells.clear();
    group.kind = grid.atIndex(start);
    if (group.kind == kEmpty) return;
    const int cols = grid.cols();
    const int count = grid.rows() * cols;
    group.cells.push(static_cast<std::uint8_t>(start));
    seen[static_cast<std::size_t>(start)] = true;
    auto visit = [&](int index) {
        if (seen[static_cast<std::size_t>(index)] || grid.atIndex(index) != group.kind) return;
        seen[static_cast<std::size_t>(index)] = true;
        group.cells.push(static_cast<std::uint8_t>(index));
    };
    for (int cursor = 0; cursor < group.cells.size(); ++cursor) {
        const int index = group.cells[cursor];
        const int col = index % cols;
        if (col > 0) visit(index - 1);
        if (col + 1 < cols) visit(index + 1);
        if (index >= cols) visit(index - cols);
        if (index + cols < count) visit(index + cols);
    }
}

// The group the tile at `index` belongs to; a lone tile is a group of one, an empty cell or an
// index off the board a group of none.
template <class Grid>
Group groupAt(const Grid& grid, int index) {
    Group group;
    if (index < 0 || index >= grid.rows() * grid.cols()) return group;
    Seen seen{};
    floodGroup(grid, index, group, seen);
    return group;
}

// Calls f(const Group&) for every group of two or more tiles, in cell order of each group's first
// cell (its lowest cell index, where its flood starts).
template <class Grid, class F>
void forEachGroup(const Grid& grid, Stones stones, F&& f) {
    Seen seen{};
    Group group;
    const int count = grid.rows() * grid.cols();
    for (int index = 0; index < count; ++index) {
        const Tile tile = grid.atIndex(index);
        if (tile == kEmpty || seen[static_cast<std::size_t>(index)]) continue;
        if (tile == kStone && stones == Stones::Inert) continue;
        floodGroup(grid, index, group, seen);
        if (group.size() >= 2) f(static_cast<const Group&>(group));
    }
}

// The move test: walks the board column by column from the left, each from the bottom up,
// counting tiles, until a tile has a neighbour of its kind.
template <class Grid>
MoveCheck checkMove(const Grid& grid, Stones stones) {
    MoveCheck check;
    const int rows = grid.rows(), cols = grid.cols();
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const int index = row * cols + col;
            const Tile tile = grid.atIndex(index);
            if (tile == kEmpty || (tile == kStone && stones == Stones::Inert)) continue;
            ++check.tilesCounted;
            if ((col > 0 && grid.atIndex(index - 1) == tile) || (col + 1 < cols && grid.atIndex(index + 1) == tile) ||
                (row > 0 && grid.atIndex(index - cols) == tile) || (row + 1 < rows && grid.atIndex(index + cols) == tile)) {
                check.moveLeft = true;
                return check;
            }
        }
    }
    return check;
}

// The hint: the largest group of two or more (stones a sixth colour unless inert), found walking the board
// column by column from the left, each from the bottom up; of groups of equal size the one reached
// first. No cells when there is no group.
// With Stones::Inert a stone is in no group (a tap on it bursts nothing), so the hint never shows one.
template <class Grid>
Group largestGroup(const Grid& grid, Stones stones = Stones::Match) {
    Group best, group;
    Seen seen{};
    const int rows = grid.rows(), cols = grid.cols();
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const int index = row * cols + col;
            const Tile tile = grid.atIndex(index);
            if (seen[static_cast<std::size_t>(index)] || tile == kEmpty) continue;
            if (tile == kStone && stones == Stones::Inert) continue;
            floodGroup(grid, index, group, seen);
            if (group.size() >= 2 && group.size() > best.size()) best = group;
        }
    }
    return best;
}

class Board {
public:
    // An empty board of no cells.
    Board() { cells_.fill(kEmpty); }
    // An empty board of rows × cols cells (at most kMaxRows × kMaxCols; larger sizes are cut).
    Board(int rows, int cols);
    // A board from tile kinds in cell order (rows × cols of them); a value outside -1..5 is an
    // empty cell.
    static Board fromKinds(int rows, int cols, const std::int32_t* kinds);
    // A board from a picture, top line first, so that the last line is row 0: a digit 0-5 is a
    // tile, any other character an empty cell; missing cells are empty.
    static Board fromPicture(int rows, int cols, const std::vector<std::string>& picture);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int cellCount() const { return rows_ * cols_; }
    bool inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    int indexOf(int row, int col) const { return row * cols_ + col; }
    int rowOf(int index) const { return index / cols_; }
    int colOf(int index) const { return index % cols_; }

    // The tile at (row, col); kEmpty outside the board.
    Tile at(int row, int col) const { return inside(row, col) ? cells_[static_cast<std::size_t>(indexOf(row, col))] : kEmpty; }
    Tile atIndex(int index) const { return cells_[static_cast<std::size_t>(index)]; }
    void set(int row, int col, Tile tile) { cells_[static_cast<std::size_t>(indexOf(row, col))] = tile; }
    void setIndex(int index, Tile tile) { cells_[static_cast<std::size_t>(index)] = tile; }

    // Writes the tile kinds in cell order into `out` (cellCount() values).
    void copyKinds(std::int32_t* out) const;
    // The board as a picture in the form fromPicture reads, trimmed to the rows and columns that
    // hold tiles ('.' for an empty cell); no lines for an empty board.
    std::vector<std::string> picture() const;

    int tileCount(Stones stones = Stones::Match) const;
    bool isEmpty() const { return tileCount() == 0; }

    // The group the tile at `index` belongs to (see rules::groupAt).
    Group groupAt(int index) const { return rules::groupAt(*this, index); }
    Group groupAt(int row, int col) const { return inside(row, col) ? groupAt(indexOf(row, col)) : Group{}; }

    // Calls f(const Group&) for every group of two or more tiles (see rules::forEachGroup).
    template <class F>
    void forEachGroup(Stones stones, F f) const {
        rules::forEachGroup(*this, stones, f);
    }
    std::vector<Group> groups(Stones stones) const;

    MoveCheck checkMove(Stones stones) const { return rules::checkMove(*this, stones); }
    bool hasMove(Stones stones) const { return checkMove(stones).moveLeft; }

    // The hint's group (see rules::largestGroup).
    Group largestGroup(Stones stones = Stones::Match) const { return rules::largestGroup(*this, stones); }

    // Empties the cells of `group`.
    void remove(const Group& group);
    // Gravity: tiles fall within their columns onto the tile or floor below; each move is added to
    // `falls` (if given) column by column from the left, each from the bottom up.
    void fall(Falls* falls = nullptr);
    // Empty columns close up: every column that holds tiles moves left past the empty ones, in
    // order; each moved column is added to `shifts` (if given).
    void closeColumns(ColumnShifts* shifts = nullptr);
    // What a burst does to the board: the group goes, tiles fall, columns close up.
    void burst(const Group& group) {
        remove(group);
        fall();
        closeColumns();
    }
    Board afterBurst(const Group& group) const {
        Board next = *this;
        next.burst(group);
        return next;
    }

    // The fast path of a search, which steps through millions of boards. Lists every group of two
    // or more, in the order forEachGroup reaches them, into `out` (room for kMaxGroups) in one
    // pass, and marks their cells in `labels`; returns how many there are.
    int listGroups(Stones stones, GroupLabels& labels, GroupSummary* out) const;
    // Bursts group `number` of the last listGroups on this board. On a settled board (every tile
    // standing on another or on the floor, no empty column left of a full one, as every burst
    // leaves it) this is burst(groupAt(group.first)), but it touches only the group's columns.
    void burstListed(const GroupLabels& labels, int number, const GroupSummary& group);
    // The cells of each colour (stones are in none) as sets of bits, for games played fast.
    void colourMasks(CellMask (&masks)[kColourCount]) const;
    // Bursts the cells of `group` (a group of this board, as CellMask::floodFrom finds it). On a
    // settled board this is burst(groupAt(cell)) for any cell of the group.
    void burstMask(const CellMask& group);

    std::uint64_t hash() const;
    friend bool operator==(const Board& a, const Board& b) {
        return a.rows_ == b.rows_ && a.cols_ == b.cols_ && std::memcmp(a.cells_.data(), b.cells_.data(), kCellStorage) == 0;
    }

private:
    // Cells beyond cellCount() are always kEmpty, so that comparing and hashing can take the whole
    // array.
    std::array<Tile, kCellStorage> cells_;
    std::uint8_t rows_ = 0;
    std::uint8_t cols_ = 0;
};

// The points of the k-th tile (from 1) of a burst, in the order the tiles go: 5, 15, 25, …
constexpr int burstTilePoints(int k) { return 10 * k - 5; }
// The points of a burst of `tiles` tiles: 5 × n², the sum of its tiles' points.
constexpr int burstPoints(int tiles) { return 5 * tiles * tiles; }
static_assert(burstTilePoints(1) + burstTilePoints(2) + burstTilePoints(3) == burstPoints(3));

// The end bonus starts at 2000; the first ten tiles left on the board take 20, 60, 100, … off it
// as they burst at the end (the k-th, from 0, takes endBonusTileValue(k)); later tiles take nothing.
constexpr int kEndBonusStart = 2000;
constexpr int kEndBonusTiles = 10;
constexpr int endBonusTileValue(int k) { return k < kEndBonusTiles ? 20 + 40 * k : 0; }
// The bonus at the end of a game with `tilesLeft` tiles on the board: 2000 − 20 × n², nothing from
// ten tiles on.
constexpr int endBonus(int tilesLeft) { return tilesLeft >= kEndBonusTiles ? 0 : kEndBonusStart - 20 * tilesLeft * tilesLeft; }
static_assert(kEndBonusStart - endBonusTileValue(0) - endBonusTileValue(1) == endBonus(2));

}  // namespace rules

template <>
struct std::hash<rules::Board> {
    std::size_t operator()(const rules::Board& board) const { return static_cast<std::size_t>(board.hash()); }
};
