// The board's rules on a value.
#include "rules/Board.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rules {

namespace {
// Holds a board as one flat run of tile bytes and derives new boards, pictures, group lists, bit
// masks and a hash from it. The plain way to play a burst is remove, fall, closeColumns, in that
// order, since each step closes the gaps the one before it left. The fast way first takes group
// labels from listGroups or colour sets from colourMasks; burstListed or burstMask then deletes
// and drops tiles in one sweep of the group's columns, and calls closeColumns only if a column ran
// empty. Labels and masks describe the board before the burst, so they must be taken again before
// the next one.
bool isTile(std::int32_t kind) { return kind >= 0 && kind <= kStone; }
}  // namespace

// The default constructor runs first and fills the whole storage with kEmpty, cells past
// cellCount() included. Sizes are clamped while still ints, because the byte cast alone would
// wrap: 300 rows would become 44 instead of 15.
Board::Board(int rows, int cols) : Board() {
    rows_ = static_cast<std::uint8_t>(std::clamp(rows, 0, kMaxRows));
    cols_ = static_cast<std::uint8_t>(std::clamp(cols, 0, kMaxCols));
}

Board Board::fromKinds(int rows, int cols, const std::int32_t* kinds) {
    Board board(rows, cols);
    if (!kinds) return board;
    // Each kind is tested as a 32-bit value before the cast, since 256 would narrow to 0 and pass
    // for a colour. A rejected value needs no write, its cell being empty already.
    for (int index = 0; index < board.cellCount(); ++index)
        if (isTile(kinds[index])) board.setIndex(index, static_cast<Tile>(kinds[index]));
    return board;
}

Board Board::fromPicture(int rows, int cols, const std::vector<std::string>& picture) {
    Board board(rows, cols);
    const int lines = static_cast<int>(picture.size());
    for (int line = 0; line < lines; ++line) {
        const int row = lines - 1 - line;
        if (row >= board.rows()) continue;
        const std::string& text = picture[static_cast<std::size_t>(line)];
        const int width = std::min(static_cast<int>(text.size()), board.cols());
        for (int col = 0; col < width; ++col) {
            const char ch = text[static_cast<std::size_t>(col)];
            if (ch >= '0' && ch <= '0' + kStone) board.set(row, col, static_cast<Tile>(ch - '0'));
        }
    }
    return board;
}

void Board::copyKinds(std::int32_t* out) const {
    for (int index = 0; index < cellCount(); ++index) out[index] = cells_[static_cast<std::size_t>(index)];
}

std::vector<std::string> Board::picture() const {
    // On an empty board top stays -1 and the second loop adds no line. Empty rows below and empty
    // columns to the left of the tiles are kept, so that fromPicture puts each tile back in its
    // own row and column.
    int top = -1, right = -1;
    for (int row = 0; row < rows_; ++row)
        for (int col = 0; col < cols_; ++col)
            if (at(row, col) != kEmpty) {
                top = std::max(top, row);
                right = std::max(right, col);
            }
    std::vector<std::string> lines;
    for (int row = top; row >= 0; --row) {
        std::string line;
        for (int col = 0; col <= right; ++col) {
            const Tile tile = at(row, col);
            line.push_back(tile == kEmpty ? '.' : static_cast<char>('0' + tile));
        }
        lines.push_back(line);
    }
    return lines;
}

int Board::tileCount(Stones stones) const {
    int count = 0;
    for (int index = 0; index < cellCount(); ++index) {
        const Tile tile = cells_[static_cast<std::size_t>(index)];
        count += tile != kEmpty && !(tile == kStone && stones == Stones::Inert);
    }
    return count;
}

std::vector<Group> Board::groups(Stones stones) const {
    std::vector<Group> found;
    // The walk floods into a single Group that it reuses, so each one has to be copied during the
    // call.
    forEachGroup(stones, [&found](const Group& group) { found.push_back(group); });
    return found;
}

void Board::remove(const Group& group) {
    for (std::uint8_t index : group.cells) cells_[index] = kEmpty;
}

// The floor never passes the row being read, so a tile lands only on a cell already dealt with.
// Tiles in rows 1 and 3 of an otherwise empty column go to rows 0 and 1. Moves are appended to
// `falls`, which is not cleared first.
void Board::fall(Falls* falls) {
    for (int col = 0; col < cols_; ++col) {
        int floor = 0;  // the lowest empty row of the column so far
        for (int row = 0; row < rows_; ++row) {
            const int from = indexOf(row, col);
            const Tile tile = cells_[static_cast<std::size_t>(from)];
            if (tile == kEmpty) continue;
            if (row != floor) {
                const int to = indexOf(floor, col);
                cells_[static_cast<std::size_t>(to)] = tile;
                cells_[static_cast<std::size_t>(from)] = kEmpty;
                if (falls) falls->push({static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)});
            }
            ++floor;
        }
    }
}

// With columns 0, 2 and 3 holding tiles, column 2 moves to 1 and then 3 to 2. Going from the left
// matters: the target column is by then empty or already moved away, so no tile is overwritten.
void Board::closeColumns(ColumnShifts* shifts) {
    int target = 0;  // where the next column holding tiles goes
    for (int col = 0; col < cols_; ++col) {
        bool holdsTiles = false;
        for (int row = 0; row < rows_ && !holdsTiles; ++row) holdsTiles = at(row, col) != kEmpty;
        if (!holdsTiles) continue;
        if (col != target) {
            for (int row = 0; row < rows_; ++row) {
                cells_[static_cast<std::size_t>(indexOf(row, target))] = at(row, col);
                cells_[static_cast<std::size_t>(indexOf(row, col))] = kEmpty;
            }
            if (shifts) shifts->push({static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(target)});
        }
        ++target;
    }
}

std::uint64_t Board::hash() const {
    // Eight cells at a time through a multiply-xorshift mix; the size goes in first.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ (static_cast<std::uint64_t>(rows_) << 8 | cols_);
    static_assert(kCellStorage % 8 == 0);
    // The whole storage is read whatever the board's size, so equal boards hash alike only while
    // the cells past cellCount() stay kEmpty.
    for (int offset = 0; offset < kCellStorage; offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, cells_.data() + offset, 8);
        h ^= word;
        h *= 0xff51afd7ed558ccdull;
        // A multiplication carries upwards only, so the high half is folded into the low one
        // before the next word comes in.
        h ^= h >> 32;
    }
    h ^= h >> 29;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 32;
    return h;
}

int Board::listGroups(Stones stones, GroupLabels& labels, GroupSummary* out) const {
    // Union-find over the cells: each tile joins its left and lower neighbours of its kind, the
    // lowest cell of a set being its root; then the sets of two or more are numbered in cell
    // order of their roots.
    const int cols = cols_, count = cellCount();
    std::array<std::uint8_t, kMaxCells> root;
    std::array<std::uint8_t, kMaxCells> size{};
    // Each step also points the cell at its grandparent, which shortens the chain for later
    // lookups.
    auto find = [&root](int i) {
        while (root[static_cast<std::size_t>(i)] != i) {
            const int up = root[static_cast<std::size_t>(i)];
            root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(up)];
            i = up;
        }
        return i;
    };
    // The lower root always wins, which keeps a set's root its lowest cell. In 12 columns, with
    // cells 5, 16 and 17 of one kind, 17 first joins 16, then its root 16 is hung under 5.
    auto join = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        if (a < b)
            root[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(a);
        else
            root[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(b);
    };
    for (int index = 0, col = 0; index < count; ++index, col = col + 1 == cols ? 0 : col + 1) {
        const Tile tile = cells_[static_cast<std::size_t>(index)];
        // Roots are set as the scan goes; that is early enough, as joins reach only to the left
        // and below, at cells already visited.
        root[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(index);
        if (tile == kEmpty || (tile == kStone && stones == Stones::Inert)) continue;
        if (col > 0 && cells_[static_cast<std::size_t>(index - 1)] == tile) join(index, index - 1);
        if (index >= cols && cells_[static_cast<std::size_t>(index - cols)] == tile) join(index, index - cols);
    }
    // Inert stones are counted here too, but they were never joined, so each stays a set of one.
    for (int index = 0; index < count; ++index)
        if (cells_[static_cast<std::size_t>(index)] != kEmpty) ++size[static_cast<std::size_t>(find(index))];
    labels.fill(0);
    int groups = 0;
    for (int index = 0, col = 0; index < count; ++index, col = col + 1 == cols ? 0 : col + 1) {
        const Tile tile = cells_[static_cast<std::size_t>(index)];
        if (tile == kEmpty || (tile == kStone && stones == Stones::Inert)) continue;
        const int r = find(index);
        if (size[static_cast<std::size_t>(r)] < 2) continue;
        // The root is the first cell of its set in this scan, so the group's summary and label
        // exist before its other cells look them up.
        if (r == index) {
            out[groups] = {static_cast<std::uint8_t>(index), size[static_cast<std::size_t>(r)], tile,
                           static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(col)};
            labels[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(++groups);
            continue;
        }
        const std::uint8_t label = labels[static_cast<std::size_t>(r)];
        labels[static_cast<std::size_t>(index)] = label;
        GroupSummary& g = out[label - 1];
        // The root is the lowest cell but not always the leftmost: for cells 5, 16 and 17 in 12
        // columns it lies in column 5, and cell 16 widens the span to column 4.
        g.minCol = std::min(g.minCol, static_cast<std::uint8_t>(col));
        g.maxCol = std::max(g.maxCol, static_cast<std::uint8_t>(col));
    }
    return groups;
}

void Board::burstListed(const GroupLabels& labels, int number, const GroupSummary& group) {
    const std::uint8_t label = static_cast<std::uint8_t>(number + 1);
    const int cols = cols_, rows = rows_;
    bool emptied = false;
    for (int col = group.minCol; col <= group.maxCol; ++col) {
        int to = col;
        int index = col;
        // Kept tiles are packed down from `to` while `index` reads ahead. If rows 1 and 2 of a
        // five-tile column burst, rows 3 and 4 move to 1 and 2, and the loop below empties 3 and
        // 4. Stopping at the first empty cell relies on a settled board.
        for (int row = 0; row < rows; ++row, index += cols) {
            const Tile tile = cells_[static_cast<std::size_t>(index)];
            if (tile == kEmpty) break;
            if (labels[static_cast<std::size_t>(index)] == label) continue;
            cells_[static_cast<std::size_t>(to)] = tile;
            to += cols;
        }
        // If `to` never left the bottom cell, no tile of the column was kept.
        emptied |= to == col;
        for (; to < index; to += cols) cells_[static_cast<std::size_t>(to)] = kEmpty;
    }
    if (emptied) closeColumns();
}

void Board::colourMasks(CellMask (&masks)[kColourCount]) const {
    for (CellMask& m : masks) m = CellMask{};
    const int rows = rows_, cols = cols_;
    const std::uint32_t inRow = (1u << cols) - 1;
    static_assert(kCellStorage >= (kMaxRows - 1) * kMaxCols + 16, "a row's 16-byte load stays in the cells");
    for (int row = 0; row < rows; ++row) {
        // One row of tiles at a time into a 16-bit lane of each colour's mask; the load takes 16
        // cells, the row's and some of the next, which the lane then drops.
        const Tile* cells = cells_.data() + row * cols;
        std::uint32_t lane[kColourCount];
#if defined(__SSE2__)
        // The load must be an unaligned one, since rows start at multiples of cols. Stones and
        // empty cells equal no k and so set no bit.
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
        for (int k = 0; k < kColourCount; ++k)
            lane[k] = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(loaded, _mm_set1_epi8(static_cast<char>(k)))));
#else
        // Eight cells in a word: a byte equal to k becomes 0x80, the rest 0, gathered to 8 bits.
        std::uint64_t half[2];
        std::memcpy(half, cells, 16);
        for (int k = 0; k < kColourCount; ++k) {
            lane[k] = 0;
            for (int h = 0; h < 2; ++h) {
                const std::uint64_t y = half[h] ^ (0x0101010101010101ull * static_cast<std::uint64_t>(k));
                // Adding 0x7f to the low seven bits sets a byte's top bit unless they are all
                // zero, and never carries into the next byte; `| y` covers the top bit itself. For
                // k = 3, a tile 3 gives 0x80 and a tile 2 gives 0.
                const std::uint64_t zero = ~(((y & 0x7f7f7f7f7f7f7f7full) + 0x7f7f7f7f7f7f7f7full) | y) & 0x8080808080808080ull;
                lane[k] |= static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56) << (8 * h);
            }
        }
#endif
        // Four lanes share a word: row 5 starts at bit 80, which is word 1, shift 16.
        const int bit = row * 16;
        for (int k = 0; k < kColourCount; ++k)
            masks[k].w[bit >> 6] |= static_cast<std::uint64_t>(lane[k] & inRow) << (bit & 63);
    }
}

void Board::burstMask(const CellMask& group) {
    const int cols = cols_, rows = rows_;
    // The columns the group touches: its rows folded onto one lane.
    std::uint64_t folded = 0;
    // Each word holds four rows of 16 bits. The shifts leave remains above bit 15, which the mask
    // on the next line drops.
    for (std::uint64_t word : group.w) folded |= word | word >> 16 | word >> 32 | word >> 48;
    std::uint32_t columns = static_cast<std::uint32_t>(folded & 0xffff);
    bool emptied = false;
    while (columns) {
        const int col = __builtin_ctz(columns);
        columns &= columns - 1;
        int to = col, index = col;
        for (int row = 0; row < rows; ++row, index += cols) {
            const Tile tile = cells_[static_cast<std::size_t>(index)];
            if (tile == kEmpty) break;
            // The mask numbers cells by 16 to a row and the array by cols, so `index` cannot serve
            // for both.
            if (group.test(CellMask::bitOf(row, col))) continue;
            cells_[static_cast<std::size_t>(to)] = tile;
            to += cols;
        }
        emptied |= to == col;
        for (; to < index; to += cols) cells_[static_cast<std::size_t>(to)] = kEmpty;
    }
    if (emptied) closeColumns();
}

}  // namespace rules
