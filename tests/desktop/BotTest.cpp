// The bot's choice of move on small boards.
#include <gtest/gtest.h>

#include "desktop/Bot.h"

using gf::desktop::chooseMove;

namespace {

TEST(BotMove, GreedyTakesTheLargestGroupAndNoGroupMeansNoMove) {
    // Rows from the bottom.
    std::vector<std::vector<int>> board = {
        {0, 0, 1, 2},
        {3, 1, 1, 2},
        {3, 4, 1, 0},
    };
    auto m = chooseMove(board, "greedy");
    EXPECT_EQ(m.groupSize, 4);  // the four 1s
    EXPECT_EQ(board[m.row][m.col], 1);
    std::vector<std::vector<int>> stuck = {{0, 1, 0}, {1, 0, 1}, {5, 5, -1}};
    EXPECT_EQ(chooseMove(stuck, "greedy").row, -1) << "stones never form a group";
}

TEST(BotMove, LookaheadBurstsASeparatorToJoinTwoGroups) {
    // Two columns of 0s stand apart, with a pair of 1s between them; bursting the pair closes
    // the gap and makes one group of six.
    std::vector<std::vector<int>> board = {
        {0, 1, 0, 2},
        {0, 1, 0, 2},
        {0, -1, 0, 2},
    };
    auto greedy = chooseMove(board, "greedy");
    EXPECT_EQ(greedy.groupSize, 3);
    auto ahead = chooseMove(board, "lookahead");
    EXPECT_EQ(ahead.groupSize, 2);
    EXPECT_EQ(board[ahead.row][ahead.col], 1);
}

}  // namespace
