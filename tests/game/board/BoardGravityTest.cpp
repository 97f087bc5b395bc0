// Gravity with its hop and landing sound, column compaction and the paced sound queue.
#include <gtest/gtest.h>

#include "game/modes/ClassicModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;
using Picture = std::vector<std::string>;

// Bursts the group at (row, col) and lets the board come to rest.
void burstAndSettle(BoardFixture& f, BoardLayer* layer, int row, int col) {
    f.tapCell(layer, row, col);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill && !layer->boardBusy; }, 5));
    f.h.seconds(1);
}

void expectTilesOnTheirCells(const BoardLayer* layer) {
    for (int r = 0; r < layer->rowCount; ++r)
        for (int c = 0; c < layer->colCount; ++c)
            if (const TileSprite* t = layer->elementAt(r, c)) {
                EXPECT_EQ(t->getRow(), r);
                EXPECT_EQ(t->getCol(), c);
                EXPECT_EQ(t->getPosition(), layer->positionOfElement(r, c)) << "tile at " << r << "," << c;
            }
}

TEST(BoardGravity, TilesAboveABurstFallByItsHeightWithAHopAndTilesBelowStay) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"4", "3", "2", "0", "0", "0", "1"});
    TileSprite* below = layer->elementAt(0, 0);
    TileSprite* falling = layer->elementAt(4, 0);
    const float startY = falling->getPositionY();
    f.tapCell(layer, 1, 0);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill; }, 3));
    // Settled in the matrix at once; on screen the tile first hops up by half a pitch.
    EXPECT_EQ(layer->elementAt(1, 0), falling);
    EXPECT_EQ(falling->getRow(), 1);
    EXPECT_EQ(falling->getNumberOfRunningActions(), 1);
    f.h.seconds(0.1);
    EXPECT_NEAR(falling->getPositionY(), startY + 25.42f, 1.0f);
    EXPECT_EQ(below->getNumberOfRunningActions(), 0);
    f.h.audio.clear();
    f.h.seconds(1);
    EXPECT_EQ(BoardFixture::picture(layer), (Picture{"4", "3", "2", "1"}));
    EXPECT_EQ(below->getPosition(), layer->positionOfElement(0, 0));
    expectTilesOnTheirCells(layer);
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 1);
}

TEST(BoardGravity, TheFallRunsAtOneWindowHeightASecondAfterTheHop) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"4", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1"});
    TileSprite* falling = layer->elementAt(11, 0);
    f.tapCell(layer, 1, 0);  // ten tiles: 0.72 s of bursts
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill; }, 3));
    const double start = f.now();
    const double fall = 10 * 50.84 / 1136.0;  // ten rows at 1136 units a second
    ASSERT_TRUE(f.h.until([&] { return falling->getNumberOfRunningActions() == 0; }, 3));
    EXPECT_NEAR(f.now() - start, 0.2 + fall, 2.0 / 60);
    EXPECT_EQ(falling->getPosition(), layer->positionOfElement(1, 0));
}

struct CompactCase {
    const char* name;
    std::initializer_list<std::string> board;
    int row, col;
    Picture after;
};

TEST(BoardGravity, EmptyColumnsCloseUpToTheLeft) {
    const CompactCase cases[] = {
        {"one empty column", {"12034", "12034"}, 0, 2, {"1234", "1234"}},
        {"two separate runs", {"1.2.3", "10004"}, 0, 1, {"1.3", "124"}},
        {"a run of two", {"100234", "100234"}, 0, 1, {"1234", "1234"}},
        {"the last column", {"12340", "12340"}, 0, 4, {"1234", "1234"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture f;
        ClassicModeLayer* layer = f.startClassic();
        BoardFixture::setBoard(layer, c.board);
        burstAndSettle(f, layer, c.row, c.col);
        EXPECT_EQ(BoardFixture::picture(layer), c.after);
        expectTilesOnTheirCells(layer);
        for (int col = static_cast<int>(c.after[0].size()); col < 12; ++col)
            for (int r = 0; r < 14; ++r) EXPECT_EQ(layer->elementAt(r, col), nullptr);
    }
}

TEST(BoardGravity, ShiftedColumnsSlideInAThirdOfASecondWithoutTheFall) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"12034", "12034"});
    TileSprite* shifted = layer->elementAt(1, 3);
    f.tapCell(layer, 0, 2);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill; }, 3));
    EXPECT_EQ(layer->elementAt(1, 2), shifted);
    EXPECT_EQ(shifted->getCol(), 2);
    f.h.audio.clear();
    f.h.seconds(0.3);
    EXPECT_EQ(shifted->getPosition(), layer->positionOfElement(1, 2));
    EXPECT_EQ(shifted->getNumberOfRunningActions(), 0);
    f.h.seconds(0.5);
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 0);
}

TEST(BoardGravity, NothingFallsWhenOnlyTopsWereRemoved) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"00.", "123", "234"});
    f.tapCell(layer, 2, 0);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill; }, 3));
    f.h.audio.clear();
    for (TileSprite* t : layer->matrix)
        if (t) {
            EXPECT_EQ(t->getNumberOfRunningActions(), 0);
        }
    f.h.seconds(1);
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 0);
    EXPECT_EQ(BoardFixture::picture(layer), (Picture{"123", "234"}));
}

TEST(BoardGravity, ManyLandingsInOneFrameSoundOnce) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    // 24 tiles above a bottom row of one colour all fall one row and land together.
    BoardFixture::setBoard(layer, {"123412341234", "234123412341", "000000000000"});
    f.tapCell(layer, 0, 0);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill; }, 5));
    f.h.audio.clear();
    f.h.seconds(1);
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 1);
    EXPECT_TRUE(layer->soundEffects.empty());
    EXPECT_EQ(BoardFixture::tileCount(layer), 24);
}

TEST(BoardSounds, APacedSoundIsDroppedWithinItsIntervalAndPlaysAfterIt) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    f.h.audio.clear();
    for (int i = 0; i < 20; ++i) layer->requestSoundEffect(BoardLayer::kLandingSound, 0.1f);
    EXPECT_EQ(layer->soundEffects.size(), 1u);
    f.h.frames(1);  // starts in the next update
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 1);
    f.h.frames(2);  // 0.05 s after it started
    layer->requestSoundEffect(BoardLayer::kLandingSound, 0.1f);
    f.h.frames(1);
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 1);
    f.h.frames(9);  // 0.2 s after it started
    layer->requestSoundEffect(BoardLayer::kLandingSound, 0.1f);
    f.h.frames(1);
    EXPECT_EQ(f.h.audio.countEffect(BoardLayer::kLandingSound), 2);

    // With sound effects off nothing is heard, yet requests still queue and expire.
    Profile::SoundOn = false;
    f.h.seconds(0.2);
    layer->requestSoundEffect("plinkett_fail.mp3", 0.1f);
    f.h.frames(1);
    EXPECT_EQ(layer->soundEffects.size(), 1u);
    EXPECT_TRUE(layer->soundEffects[0].played);
    f.h.seconds(0.2);
    EXPECT_TRUE(layer->soundEffects.empty());
    EXPECT_EQ(f.h.audio.countEffect("plinkett_fail.mp3"), 0);
}

}  // namespace
