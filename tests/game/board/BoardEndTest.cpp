// Move detection, the hint, and the end of a game with its remaining-tile bonus.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::TimedSound;

class TestBoard : public BoardLayer {
public:
    explicit TestBoard(const BoardParams& p) : BoardLayer(p) {}
};

gf::Ref<TestBoard> boardWith(const BoardParams& params, std::initializer_list<std::string> picture) {
    auto board = gf::makeRef<TestBoard>(params);
    board->createElementLayer();
    board->initGeometry();
    BoardFixture::setBoard(board.get(), picture);
    return board;
}

TEST(BoardMoves, CheckCanCrushFindsASinglePairAndCountsTheTilesSeen) {
    BoardFixture f;
    struct Case {
        const char* name;
        const BoardParams* params;
        std::initializer_list<std::string> board;
        bool canCrush;
        int count;
    };
    const Case cases[] = {
        {"no pair", &kClassicBoardParams, {"0.1", "1.0"}, false, 4},
        {"one pair at the far end", &kClassicBoardParams, {"0.1.", "1.00"}, true, 3},
        {"a vertical pair", &kClassicBoardParams, {"2", "2", "1"}, true, 2},
        {"stones pair in the classic mode", &kClassicBoardParams, {"55"}, true, 1},
        {"stones never a move in the survival mode", &kSurviveBoardParams, {"55", "05"}, false, 1},
        {"a colour beside a stone", &kSurviveBoardParams, {"50"}, false, 1},
        {"the level mode's board", &kCasualBoardParams, {"3.........", "1........3", "2........3"}, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = boardWith(*c.params, c.board);
        int count = 0;
        EXPECT_EQ(board->hasMoveLeft(count), c.canCrush);
        EXPECT_EQ(count, c.count);
    }
}

bool showsTips(const TileSprite* t) {
    return t->tipsShowing && const_cast<TileSprite*>(t)->getAnimation()->getCurrentMovementID() == "tips";
}

TEST(BoardHint, AfterFiveIdleSecondsTheLargestGroupPlaysTipsUntilATouch) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"11.000"});
    f.h.seconds(4.9);
    EXPECT_TRUE(layer->tipsArray.empty());
    f.h.seconds(0.2);
    ASSERT_EQ(layer->tipsArray.size(), 3u);
    for (int c = 3; c < 6; ++c) EXPECT_TRUE(showsTips(layer->elementAt(0, c)));
    EXPECT_FALSE(layer->elementAt(0, 0)->tipsShowing);
    for (TileSprite* t : layer->matrix) {
        if (t) {
            EXPECT_FALSE(t->visited);
        }
    }

    f.h.tap({5, 5});  // off the board: clears the hint all the same
    f.h.frames(1);
    EXPECT_TRUE(layer->tipsArray.empty());
    for (int c = 3; c < 6; ++c) EXPECT_EQ(layer->elementAt(0, c)->getAnimation()->getCurrentMovementID(), "idle");
    f.h.seconds(4.5);
    EXPECT_TRUE(layer->tipsArray.empty());  // the idle time began again at the touch
    f.h.seconds(0.6);
    EXPECT_EQ(layer->tipsArray.size(), 3u);
}

TEST(BoardHint, OfTwoEqualGroupsTheOneFirstInColumnOrderShows) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    // Scanning rows would meet the 3s first; the hint scans column 0 from the bottom, then column 1...
    BoardFixture::setBoard(layer, {"1...", "1...", "2.33"});
    f.h.seconds(5.1);
    ASSERT_EQ(layer->tipsArray.size(), 2u);
    EXPECT_TRUE(showsTips(layer->elementAt(1, 0)));
    EXPECT_TRUE(showsTips(layer->elementAt(2, 0)));
    EXPECT_FALSE(layer->elementAt(0, 2)->tipsShowing);
}

TEST(BoardHint, NoHintWhileAGroupIsSelectedOrWhenBlocked) {
    BoardFixture f;
    Profile::setClickPattern(0);
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"11.000"});
    f.tapCell(layer, 0, 0);
    f.h.seconds(6);
    EXPECT_EQ(layer->pendingArray.size(), 2u);
    EXPECT_TRUE(layer->tipsArray.empty());
    f.h.tap({5, 5});
    layer->hintBlocked = true;
    f.h.seconds(6);
    EXPECT_TRUE(layer->tipsArray.empty());
}

struct EndCase {
    const char* name;
    std::initializer_list<std::string> board;
    int row, col;  // the last burst
    int remaining;
    int rewardCoins;
    std::vector<int> lines;  // points of the bonus lines
    std::vector<int> bonusSteps;  // bonusCounter after each of the first remaining tiles
};

TEST(BoardEnd, TheRemainingTileBonusIsPaidInLines) {
    const EndCase cases[] = {
        {"no tile left", {"00"}, 0, 0, 0, 10 + 0, {380, 340, 300, 260, 220, 180, 140, 100, 60, 20}, {}},
        {"three tiles left", {"012", "33."}, 0, 0, 3, 5, {910, 910}, {1980, 1920, 1820}},
        {"ten tiles or more", {"00..........", "121212121212", "343434343434"}, 2, 0, 24, 0, {},
         {1980, 1920, 1820, 1680, 1500, 1280, 1020, 720, 380, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture f;
        int resultMode = -1, finalScore = -1;
        BoardLayer::resultSceneFactory = [&](const FinishedGame& finished) {
            resultMode = finished.mode;
            finalScore = finished.finalScore;
            return gf::Scene::create();
        };
        gf::Ref<ClassicModeLayer> layer(f.startClassic());
        BoardFixture::setBoard(layer.get(), c.board);
        layer->saveMatrixData();
        ASSERT_TRUE(Profile::classicMatrixProgressValid);
        f.tapCell(layer.get(), c.row, c.col);
        ASSERT_TRUE(f.h.until([&] { return layer->gameState == 4; }, 5));
        EXPECT_EQ(layer->remainingCount, c.remaining);
        EXPECT_EQ(layer->rewardCoins, c.rewardCoins);
        EXPECT_FALSE(Profile::classicMatrixProgressValid);  // the saved board is gone at once
        const int burst = layer->committedScore;
        EXPECT_EQ(burst, 20);

        // Follow the bonus as the remaining tiles explode, and the lines as they are made.
        std::vector<int> steps, lines;
        std::set<gf::Node*> seenLines;  // all lines are made in one frame, so never at a reused address
        int last = -1;
        f.h.audio.clear();
        for (int i = 0; i < 60 * 8 && layer->gameState != 6; ++i) {
            f.h.frames(1);
            if (layer->gameState == 3 || layer->gameState == 5) {
                if (layer->bonusCounter != last && last >= 0 && steps.size() < c.bonusSteps.size() && lines.empty())
                    steps.push_back(layer->bonusCounter);
                last = layer->bonusCounter;
            }
            for (gf::Node* n : layer->getChildren())
                if (n->getLocalZOrder() == 2000 && seenLines.insert(n).second) lines.push_back(n->getTag());
        }
        EXPECT_EQ(steps, c.bonusSteps);
        EXPECT_EQ(lines, c.lines);
        int paid = 0;
        for (int p : c.lines) paid += p;
        ASSERT_EQ(layer->gameState, 6);
        EXPECT_EQ(layer->displayScore, burst + paid);
        EXPECT_EQ(layer->committedScore, burst + paid);
        EXPECT_EQ(layer->bonusCounter, 0);
        EXPECT_EQ(BoardFixture::tileCount(layer.get()), 0);
        EXPECT_EQ(f.h.audio.countEffect("plinkett2_xingxingmianb_xialuo.mp3"), 1);
        EXPECT_EQ(f.h.audio.countEffect("plinkett_fail.mp3"), 1);
        EXPECT_EQ(Profile::playerData.classicMaxScore, burst + paid);
        EXPECT_EQ(Profile::playerData.classicCurScore, burst + paid);
        EXPECT_EQ(resultMode, 1);
        EXPECT_EQ(finalScore, burst + paid);
    }
}

TEST(BoardEnd, TheEndSequenceKeepsItsPace) {
    BoardFixture f;
    gf::Ref<ClassicModeLayer> layer(f.startClassic());
    BoardFixture::setBoard(layer.get(), {"012", "33."});
    f.tapCell(layer.get(), 0, 0);
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 4; }, 5));
    const double noMove = f.now();
    f.h.audio.clear();
    std::vector<TimedSound> heard = f.record(5);
    double firstPop = -1;
    for (const auto& s : heard)
        if (s.file.rfind("plinkett_pang", 0) == 0) {
            firstPop = s.time;
            break;
        }
    ASSERT_GT(firstPop, 0);
    // 0.3 + 1 + 0.28 + 0.5 + 0.35 s, counted in whole frames; the first tile's delay starts in
    // the frame that schedules it, which can take up to one frame off the sum.
    EXPECT_GE(firstPop - noMove, 2.43 - 1.0 / 60 - 1e-6);
    EXPECT_LE(firstPop - noMove, 2.43 + 3.0 / 60);
    // Touches are ignored from the end on.
    EXPECT_NE(layer->gameState, 0);
}

TEST(BoardEnd, WithTenOrMoreLeftTheGameWaitsHalfASecondAfterTheLastExplosion) {
    BoardFixture f;
    gf::Ref<ClassicModeLayer> layer(f.startClassic());
    BoardFixture::setBoard(layer.get(), {"00..........", "121212121212", "343434343434"});
    f.tapCell(layer.get(), 2, 0);
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 3; }, 5));
    f.h.audio.clear();
    double lastPop = -1, five = -1;
    for (int i = 0; i < 60 * 6 && five < 0; ++i) {
        const std::size_t before = f.h.audio.effects.size();
        f.h.frames(1);
        for (std::size_t k = before; k < f.h.audio.effects.size(); ++k)
            if (f.h.audio.effects[k].file.rfind("plinkett_pang", 0) == 0) lastPop = f.now();
        // State 5 gives way to 6 in the same frame when nothing is left to wait for.
        if (layer->gameState == 5 || layer->gameState == 6) five = f.now();
    }
    ASSERT_GT(lastPop, 0);
    ASSERT_GT(five, 0);
    EXPECT_NEAR(five - lastPop, 0.5, 1.5 / 60);
    // The tenth and every later tile burst together, the fifteenth pop sound then wraps around.
    EXPECT_EQ(f.h.audio.countEffect("plinkett_pang01.mp3"), 2);
}

}  // namespace
