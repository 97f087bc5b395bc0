// The board's rules on boards drawn as pictures: top line first, the last line is row 0; a digit
// is a tile (5 a stone), '.' an empty cell.
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "rules/Board.h"

namespace {

using rules::Board;
using rules::Group;
using rules::Stones;
using Picture = std::vector<std::string>;

Board classic(const Picture& picture) { return Board::fromPicture(14, 12, picture); }

// The cells of a group as (row, col) pairs, in the order the flood reached them.
std::vector<std::pair<int, int>> cellsOf(const Board& board, const Group& group) {
    std::vector<std::pair<int, int>> cells;
    for (int index : group.cells) cells.push_back({board.rowOf(index), board.colOf(index)});
    return cells;
}

TEST(BoardRules, APictureReadsBackAsDrawnAndTheKindsKeepTheCellOrder) {
    const Picture drawn{"5..", "1.0", "234"};
    const Board board = classic(drawn);
    EXPECT_EQ(board.picture(), drawn);
    EXPECT_EQ(board.at(0, 0), 2);
    EXPECT_EQ(board.at(2, 0), rules::kStone);
    EXPECT_EQ(board.at(1, 1), rules::kEmpty);
    EXPECT_EQ(board.at(-1, 0), rules::kEmpty) << "outside the board is empty";
    EXPECT_EQ(board.at(0, 12), rules::kEmpty);
    EXPECT_EQ(board.tileCount(), 6);
    EXPECT_EQ(board.tileCount(Stones::Inert), 5);

    std::vector<std::int32_t> kinds(168, 7);
    board.copyKinds(kinds.data());
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[12 + 2], 0) << "row 1, column 2";
    EXPECT_EQ(kinds[167], -1);
    kinds[5] = 9;  // no such tile: an empty cell
    EXPECT_EQ(Board::fromKinds(14, 12, kinds.data()), board);
    EXPECT_TRUE(Board(14, 12).picture().empty());
}

TEST(BoardRules, AGroupIsTheSameKindReachedSidewaysOrUpAndDownInFloodOrder) {
    const Board board = classic({
        "0.0",
        "000",
        "10.",
        "55.",
    });
    // From (1, 1): left is a 1, right is empty, below is a stone, above is the 0 at (2, 1), then
    // the rest of the arm breadth first.
    EXPECT_EQ(cellsOf(board, board.groupAt(1, 1)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 0}, {2, 2}, {3, 0}, {3, 2}}));
    EXPECT_EQ(board.groupAt(1, 1).kind, 0);
    EXPECT_EQ(board.groupAt(1, 0).size(), 1) << "a lone tile is a group of one";
    EXPECT_EQ(board.groupAt(0, 2).size(), 0) << "an empty cell is no group";
    EXPECT_EQ(board.groupAt(0, 1).size(), 2) << "stones flood together";
    EXPECT_EQ(board.groupAt(20, 0).size(), 0);

    // No group crosses a diagonal or wraps from the end of one row to the next.
    const Board corners = Board::fromPicture(2, 3, {"1.0", "0.1"});
    EXPECT_EQ(corners.groupAt(0, 0).size(), 1);
    EXPECT_EQ(corners.groupAt(0, 2).size(), 1);
}

TEST(BoardRules, TheMoveTestCountsTilesColumnByColumnUntilItFindsAPair) {
    struct Case {
        const char* name;
        Picture board;
        Stones stones;
        bool moveLeft;
        int counted;
    } cases[] = {
        {"no pair", {"0.1", "1.0"}, Stones::Match, false, 4},
        {"one pair at the far end", {"0.1.", "1.00"}, Stones::Match, true, 3},
        {"a vertical pair", {"2", "2", "1"}, Stones::Match, true, 2},
        {"stones pair like a colour", {"55"}, Stones::Match, true, 1},
        {"inert stones never pair", {"55", "05"}, Stones::Inert, false, 1},
        {"a colour beside a stone", {"50"}, Stones::Inert, false, 1},
        {"an empty board", {}, Stones::Match, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rules::MoveCheck check = classic(c.board).checkMove(c.stones);
        EXPECT_EQ(check.moveLeft, c.moveLeft);
        EXPECT_EQ(check.tilesCounted, c.counted);
    }
    // The level mode's 10 × 10 board: its last column is a neighbour of nothing beyond.
    const Board level = Board::fromPicture(10, 10, {"3.........", "1........3", "2........3"});
    EXPECT_EQ(level.checkMove(Stones::Match).moveLeft, true);
    EXPECT_EQ(level.checkMove(Stones::Match).tilesCounted, 4);
}

TEST(BoardRules, TilesFallOntoWhatIsBelowAndEmptyColumnsCloseUpToTheLeft) {
    Board board = classic({
        "4..3.2",
        "...1.0",
        "1..0.4",
    });
    rules::Falls falls;
    board.fall(&falls);
    EXPECT_EQ(board.picture(), (Picture{"...3.2", "4..1.0", "1..0.4"}));
    ASSERT_EQ(falls.size(), 1);
    EXPECT_EQ(falls[0].from, board.indexOf(2, 0));
    EXPECT_EQ(falls[0].to, board.indexOf(1, 0));

    // Columns 1, 2 and 4 are empty: column 3 moves to 1 and column 5 to 2.
    rules::ColumnShifts shifts;
    board.closeColumns(&shifts);
    EXPECT_EQ(board.picture(), (Picture{".32", "410", "104"}));
    ASSERT_EQ(shifts.size(), 2);
    EXPECT_EQ(shifts[0].from, 3);
    EXPECT_EQ(shifts[0].to, 1);
    EXPECT_EQ(shifts[1].from, 5);
    EXPECT_EQ(shifts[1].to, 2);

    // A settled board stays as it is.
    const Board settled = board;
    falls.clear();
    shifts.clear();
    board.fall(&falls);
    board.closeColumns(&shifts);
    EXPECT_EQ(board, settled);
    EXPECT_TRUE(falls.empty());
    EXPECT_TRUE(shifts.empty());
}

TEST(BoardRules, ABurstRemovesTheGroupThenSettlesOnACopy) {
    const Board board = classic({
        "21",
        "11",
        "03",
    });
    const Board after = board.afterBurst(board.groupAt(1, 0));
    EXPECT_EQ(after.picture(), (Picture{"2.", "03"}));
    EXPECT_EQ(board.picture(), (Picture{"21", "11", "03"})) << "the board burst from is unchanged";

    // The whole board gone in one burst leaves an empty board.
    const Board oneColour = classic({"00", "00"});
    EXPECT_TRUE(oneColour.afterBurst(oneColour.groupAt(0, 0)).isEmpty());
}

TEST(BoardRules, GroupsAreListedByTheirFirstCellAndInertStonesFormNone) {
    const Board board = classic({
        "5522",
        "1133",
        "0413",
    });
    std::vector<std::pair<int, int>> firstCells;
    for (const Group& group : board.groups(Stones::Match)) firstCells.push_back(cellsOf(board, group).front());
    // The 3s start at (0, 3), the 1s at (1, 0), the 2s at (2, 2), the stones at (2, 0).
    EXPECT_EQ(firstCells, (std::vector<std::pair<int, int>>{{0, 3}, {1, 0}, {2, 0}, {2, 2}}));
    EXPECT_EQ(board.groups(Stones::Inert).size(), 3u);
    int tiles = 0;
    board.forEachGroup(Stones::Inert, [&tiles](const Group& group) { tiles += group.size(); });
    EXPECT_EQ(tiles, 3 + 2 + 2);
}

TEST(BoardRules, TheHintTakesTheLargestGroupFirstReachedColumnByColumn) {
    struct Case {
        const char* name;
        Picture board;
        int row, col;  // the cell the hint's flood starts from
        int size;      // 0: no hint
    } cases[] = {
        {"the larger of two", {"11.000"}, 0, 3, 3},
        // Two groups of three: the one in the first column wins, though the other starts lower.
        {"a tie goes to the leftmost column", {"0..", "0..", "01.", "211"}, 1, 0, 3},
        {"stones count as a sixth colour", {"115", "555"}, 0, 0, 4},
        {"no pair, no hint", {"01", "10"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Board board = classic(c.board);
        const Group hint = board.largestGroup();
        ASSERT_EQ(hint.size(), c.size);
        if (c.size == 0) continue;
        EXPECT_EQ(cellsOf(board, hint), cellsOf(board, board.groupAt(c.row, c.col)));
    }
}

TEST(BoardRules, EqualBoardsHashAlikeAndOneCellChangesTheHash) {
    const Board board = classic({"012", "345"});
    Board copy = board;
    EXPECT_EQ(copy, board);
    EXPECT_EQ(copy.hash(), board.hash());
    copy.set(0, 0, 4);
    EXPECT_FALSE(copy == board);
    EXPECT_NE(copy.hash(), board.hash());
    EXPECT_FALSE(Board::fromPicture(10, 10, {"012", "345"}) == board) << "the size is part of the board";

    // Every position one burst away from a dealt board, told apart by the hash.
    const Board dealt = classic({"012340", "123401", "234012", "001122", "334455"});
    std::unordered_set<Board> seen;
    std::set<std::uint64_t> hashes;
    for (const Group& group : dealt.groups(Stones::Match)) {
        seen.insert(dealt.afterBurst(group));
        hashes.insert(dealt.afterBurst(group).hash());
    }
    EXPECT_EQ(seen.size(), dealt.groups(Stones::Match).size());
    EXPECT_EQ(hashes.size(), seen.size());
}

TEST(BoardRules, ABurstPaysFiveTimesTheSquareAndTheEndBonusFallsWithTheTilesLeft) {
    struct Case {
        int tiles, burst, bonus;
    } cases[] = {{0, 0, 2000}, {1, 5, 1980}, {2, 20, 1920}, {5, 125, 1500}, {9, 405, 380}, {10, 500, 0}, {40, 8000, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(rules::burstPoints(c.tiles), c.burst) << c.tiles;
        EXPECT_EQ(rules::endBonus(c.tiles), c.bonus) << c.tiles;
    }
}

}  // namespace

namespace {

TEST(BoardRules, ACellMaskCountsAndFindsItsNthCellAcrossItsWords) {
    rules::CellMask m;
    const int bits[] = {0, 14, 16, 63, 64, 100, 200, rules::CellMask::bitOf(14, 14)};
    for (int b : bits) m.set(b);
    EXPECT_EQ(m.count(), 8);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(m.nth(n), bits[n]);
    EXPECT_TRUE(m.right().test(15) && !m.right().test(16)) << "column 14 moves into the unused bit 15";
    EXPECT_TRUE(m.down().test(0) && m.up().test(32));
}

// A full 15 × 15 board: the last cell is a tile of its own, the two bottom rows hold a bar across.
TEST(BoardRules, TheLargestBoardIsFifteenByFifteenAndItsLastCellCounts) {
    Board board(15, 15);
    EXPECT_EQ(board.cellCount(), 225);
    for (int col = 0; col < 15; ++col) {
        board.set(0, col, 1);
        board.set(1, col, 2);
    }
    board.set(14, 14, 3);
    Board other = board;
    EXPECT_EQ(other, board);
    other.set(14, 14, 4);
    EXPECT_NE(other, board) << "the last cell takes part in comparing";
    EXPECT_NE(other.hash(), board.hash()) << "and in hashing";

    EXPECT_EQ(board.groupAt(0, 0).size(), 15);
    board.burst(board.groupAt(0, 0));
    EXPECT_EQ(board.at(0, 14), 2) << "row 1 fell onto the floor";
    EXPECT_EQ(board.at(1, 14), 3) << "the top tile fell onto it";
    EXPECT_EQ(board.tileCount(), 16);
    EXPECT_EQ(Board(16, 16).cellCount(), 225) << "larger sizes are cut";
}

}  // namespace

namespace {

// The search's fast path against the rules it must agree with: on random boards of several sizes
// (with stones among the tiles), played move after move down to the end, listGroups finds the
// groups forEachGroup finds, in the same order, and burstListed leaves what burst leaves.
TEST(BoardRules, TheListedGroupsAndTheirBurstsAreTheRulesOwn) {
    struct Size {
        int rows, cols, kinds;
    } sizes[] = {{15, 15, 5}, {14, 12, 6}, {10, 10, 5}, {3, 5, 3}, {1, 8, 2}};
    std::uint64_t state = 12345;
    auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    for (const Size& size : sizes) {
        for (Stones stones : {Stones::Inert, Stones::Match}) {
            for (int game = 0; game < 20; ++game) {
                Board board(size.rows, size.cols);
                for (int i = 0; i < board.cellCount(); ++i) board.setIndex(i, static_cast<rules::Tile>(next(size.kinds)));
                for (;;) {
                    std::vector<Group> expected = board.groups(stones);
                    rules::GroupLabels labels;
                    rules::GroupSummary listed[rules::kMaxGroups];
                    const int count = board.listGroups(stones, labels, listed);
                    ASSERT_EQ(count, static_cast<int>(expected.size()));
                    for (int g = 0; g < count; ++g) {
                        const Group& e = expected[static_cast<std::size_t>(g)];
                        EXPECT_EQ(listed[g].first, e.cells[0]);
                        EXPECT_EQ(listed[g].size, e.size());
                        EXPECT_EQ(listed[g].kind, e.kind);
                        int minCol = size.cols, maxCol = -1;
                        for (int cell : e.cells) {
                            EXPECT_EQ(labels[static_cast<std::size_t>(cell)], g + 1);
                            minCol = std::min(minCol, board.colOf(cell));
                            maxCol = std::max(maxCol, board.colOf(cell));
                        }
                        EXPECT_EQ(listed[g].minCol, minCol);
                        EXPECT_EQ(listed[g].maxCol, maxCol);
                    }
                    // The same groups as sets of bits (colours only: stones never pair there).
                    rules::CellMask masks[rules::kColourCount];
                    board.colourMasks(masks);
                    rules::CellMask inGroups, paired;
                    for (const Group& e : expected) {
                        if (e.kind == rules::kStone) continue;
                        rules::CellMask cells;
                        for (int cell : e.cells) cells.set(rules::CellMask::bitOf(board.rowOf(cell), board.colOf(cell)));
                        const int first = rules::CellMask::bitOf(board.rowOf(e.cells[0]), board.colOf(e.cells[0]));
                        EXPECT_EQ(masks[e.kind].floodFrom(first), cells);
                        inGroups |= cells;
                    }
                    for (const rules::CellMask& m : masks) paired |= m.paired();
                    EXPECT_EQ(paired, inGroups);
                    if (count == 0) break;
                    const int pick = next(count);
                    Board fast = board;
                    fast.burstListed(labels, pick, listed[pick]);
                    const Group& picked = expected[static_cast<std::size_t>(pick)];
                    if (picked.kind != rules::kStone) {
                        Board byMask = board;
                        const int first = rules::CellMask::bitOf(board.rowOf(picked.cells[0]), board.colOf(picked.cells[0]));
                        byMask.burstMask(masks[picked.kind].floodFrom(first));
                        board.burst(picked);
                        ASSERT_EQ(byMask, board) << "bursting group " << pick << " by its mask";
                    } else {
                        board.burst(picked);
                    }
                    ASSERT_EQ(fast, board) << "after bursting group " << pick << " of " << count;
                }
            }
        }
    }
}

}  // namespace
