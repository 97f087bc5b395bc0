// The high-score tables and statistics: the ten best in order with ties below the older
// results, the figures of every game counted, damaged and missing records read safely.
#include <gtest/gtest.h>

#include "engine/core/Services.h"
#include "game/state/GameRecords.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

class GameRecordsTest : public StateTest {
protected:
    GameRecordsTest() { Clock::setFixedDate({2026, 12, 24}); }
    ~GameRecordsTest() override { Clock::clearFixedDate(); }
    static std::vector<int> scores(const ModeRecords& r) {
        std::vector<int> v;
        for (int i = 0; i < r.count; ++i) v.push_back(r.best[static_cast<std::size_t>(i)].score);
        return v;
    }
};

TEST_F(GameRecordsTest, AStoreWithoutRecordsHasEmptyTables) {
    for (int mode : {0, 1, 2, 3, -1}) {
        ModeRecords r = GameRecords::load(mode);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.played, 0);
        EXPECT_EQ(r.averageScore(), 0.0);
    }
    EXPECT_EQ(GameRecords::record(3, 100, 1, 0), 0) << "no such mode";
}

TEST_F(GameRecordsTest, TheTenBestAreKeptInOrderWithTheirPlacesAndTiesRankBelow) {
    const int games[] = {500, 900, 100, 900, 700, 300, 1000, 200, 50, 800, 400, 20};
    const int placeOf[] = {1, 1, 3, 2, 3, 5, 1, 7, 9, 4, 7, 0};
    for (std::size_t i = 0; i < std::size(games); ++i)
        EXPECT_EQ(GameRecords::record(1, games[i], 1000 + static_cast<std::uint32_t>(i), 0), placeOf[i]) << games[i];
    ModeRecords r = GameRecords::load(1);
    EXPECT_EQ(scores(r), (std::vector<int>{1000, 900, 900, 800, 700, 500, 400, 300, 200, 100}));
    // The first 900 (deal 1001) stays above the second (deal 1003).
    EXPECT_EQ(r.best[1].deal, 1001);
    EXPECT_EQ(r.best[2].deal, 1003);
    EXPECT_EQ(r.best[0].date, 20261224);
    EXPECT_EQ(r.played, 12);
    EXPECT_EQ(r.bestScore, 1000);
    EXPECT_EQ(r.totalScore, 5870);
    EXPECT_DOUBLE_EQ(r.averageScore(), 5870.0 / 12);
    // The other modes have tables of their own.
    EXPECT_EQ(GameRecords::load(2).count, 0);
}

TEST_F(GameRecordsTest, TheLevelModeKeepsTheLevelReachedAndTheLongestRunOfLevelsPassed) {
    GameRecords::record(0, 3000, 7, 4);
    GameRecords::record(0, 1200, 8, 2);
    GameRecords::record(2, 5000, 9, 6);  // not a level game: no level, no run
    ModeRecords level = GameRecords::load(0);
    EXPECT_EQ(level.best[0], (ScoreEntry{3000, 20261224, 7, 4}));
    EXPECT_EQ(level.best[1].level, 2);
    EXPECT_EQ(level.longestRun, 3);
    ModeRecords survival = GameRecords::load(2);
    EXPECT_EQ(survival.best[0].level, 0);
    EXPECT_EQ(survival.longestRun, 0);
}

TEST_F(GameRecordsTest, DamagedRecordsAreReadSafelyAndPlayOn) {
    const std::string garbage[] = {"", "x", std::string(3, '\xff'), std::string(500, '\x7f'), std::string(184, '\x80')};
    for (const std::string& bytes : garbage) {
        h.store.setBytes("classicscores", bytes);
        ModeRecords r = GameRecords::load(1);
        EXPECT_GE(r.count, 0);
        EXPECT_LE(r.count, ModeRecords::kTableSize);
        EXPECT_GE(r.played, 0);
        EXPECT_GE(r.totalScore, 0);
        for (int i = 0; i < r.count; ++i) {
            EXPECT_GE(r.best[static_cast<std::size_t>(i)].score, 0);
            if (i > 0) {
                EXPECT_GE(r.best[static_cast<std::size_t>(i - 1)].score, r.best[static_cast<std::size_t>(i)].score);
            }
        }
        const int place = GameRecords::record(1, 10, 1, 0);
        EXPECT_GE(place, 0);
        EXPECT_LE(place, 10);
        EXPECT_EQ(h.store.getBytes("classicscores")->size(), 184u);
    }
}

}  // namespace
}  // namespace gf::test
