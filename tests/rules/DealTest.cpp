// Numbered deals: one number, one board, on every machine; the colours come evenly; a deal
// continued after a restart gives the tiles it would have given.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "rules/Deal.h"

namespace {

using rules::Deal;

TEST(Deal, OneNumberIsOneBoardAndNeighboursDiffer) {
    const auto board = Deal::board(123456789, 0, 14, 12);
    ASSERT_EQ(board.size(), 168u);
    EXPECT_EQ(Deal::board(123456789, 0, 14, 12), board);
    // The level mode's 10 × 10 board of the same part is the start of the same stream.
    const auto small = Deal::board(123456789, 0, 10, 10);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), board.begin()));
    EXPECT_NE(Deal::board(123456790, 0, 14, 12), board);
    EXPECT_NE(Deal::board(123456789, 1, 14, 12), board);
    // The tiles of a published number never change, whatever the machine or the build (a player
    // who shares deal 123456789 shares these): its bottom row.
    const std::array<int, 12> bottomRow = {0, 2, 1, 0, 2, 3, 0, 4, 3, 4, 1, 2};
    EXPECT_TRUE(std::equal(bottomRow.begin(), bottomRow.end(), board.begin()));
}

TEST(Deal, TheFiveColoursComeEvenlyAndNothingElse) {
    std::array<int, 5> counts{};
    Deal deal(42);
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        int kind = deal.nextKind();
        ASSERT_GE(kind, 0);
        ASSERT_LE(kind, 4);
        ++counts[static_cast<std::size_t>(kind)];
    }
    for (int c : counts) EXPECT_NEAR(c, n / 5, n / 100) << "a colour comes more often than the others";
    EXPECT_EQ(deal.drawn(), static_cast<std::uint32_t>(n));
}

TEST(Deal, ADealContinuedAfterARestartGivesTheSameTiles) {
    Deal played(987654321, 0);
    for (int i = 0; i < 168; ++i) played.nextKind();
    Deal resumed(987654321, 0, played.drawn());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(resumed.nextKind(), played.nextKind()) << i;
}

TEST(Deal, NumbersFromTheRandomGeneratorAreNumbersAPlayerCanType) {
    for (std::uint32_t r : {0u, 1u, 999999998u, 999999999u, 1000000000u, 0x7fffffffu}) {
        EXPECT_TRUE(Deal::valid(Deal::fromRandom(r))) << r;
    }
    EXPECT_FALSE(Deal::valid(0));
    EXPECT_FALSE(Deal::valid(1000000000));
    EXPECT_TRUE(Deal::valid(1));
    EXPECT_TRUE(Deal::valid(999999999));
}

}  // namespace
