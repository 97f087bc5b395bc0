// The level mode's targets and coins.
#include <gtest/gtest.h>

#include "play/ModeRules.h"

namespace {

using play::ModeRules;

// The cases sit on both sides of each change of rule: level 81 gives 263000, 82 gives 4000 more,
// and 100 gives 263000 + 19 * 4000 = 339000. A negative level counts as 0.
TEST(LevelTargets, TableThenQuadraticThenFourThousandALevel) {
    const struct {
        int level, target;
    } cases[] = {{0, 0},      {1, 1000},    {2, 3000},    {29, 80500},  {30, 84500}, {31, 87500},
                 {32, 90520}, {81, 263000}, {82, 267000}, {100, 339000}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(ModeRules::levelTarget(c.level), c.target);
    }
    // The closed form from level 82 on keeps rising by 4000 and never wraps.
    EXPECT_EQ(ModeRules::levelTarget(10081), 263000 + 4000 * 10000);
    // 4000 for each of two billion levels is far beyond 32 bits.
    EXPECT_GT(ModeRules::levelTarget(2000000000), 0);
}

// Points round to the nearest thousand, halves up: 12499 gives 12 and 12500 gives 13. With one to
// five tiles left it is a flat 5, even for 60000 points.
TEST(LevelCoins, AThousandPointsACoinTenMoreForAnEmptyBoardFiveForOneToFiveTilesLeft) {
    const struct {
        int points, tilesLeft, coins;
    } cases[] = {{0, 20, 0},  {499, 20, 0}, {500, 20, 1}, {12499, 11, 12}, {12500, 11, 13},
                 {3000, 0, 13}, {3000, 1, 5}, {60000, 5, 5}, {60000, 6, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points * 100 + c.tilesLeft);
        EXPECT_EQ(ModeRules::levelCoins(c.points, c.tilesLeft), c.coins);
    }
}

}  // namespace
