// The end of a level: bonus, coin reward, the profile settled at once, the payout in bonus lines
// and flying coins, and the decision (next level, or the result scene with the rating prompt).
#include <gtest/gtest.h>

#include <numeric>

#include "engine/core/LabelAtlas.h"
#include "game/app/AppDelegate.h"
#include "game/base/ModeScenes.h"
#include "game/dialogs/ConfirmDialog.h"
#include "game/dialogs/ResultDialog.h"
#include "game/dialogs/PauseDialog.h"
#include "tests/game/modes/CasualFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::CasualFixture;

// Drives a LevelModeLayer through the end of a level, frame by frame, and compares what it does
// with worked tables. endLevel lays a board without a move and stops at state 4, where the profile
// has just been settled. From there runPayout samples state 3 and stops at state 6, where the
// level is decided; a won level then returns to state 0 on a new board, a lost one gives way to
// the result scene. The saving tests use the same states to check when the board reaches Profile
// and the store, and how a later start takes it back. Profile is static, so the tests read or set
// its values around each step instead of assuming them.
std::string shown(gf::Node* label) {
    if (auto* a = dynamic_cast<gf::ui::TextAtlas*>(label)) return a->getString();
    if (auto* t = dynamic_cast<gf::ui::Text*>(label)) return t->getString();
    if (auto* l = dynamic_cast<gf::LabelAtlas*>(label)) return l->getString();
    // A null label ends here too, because dynamic_cast of a null pointer gives null. A missing
    // label thus shows up as a failed text comparison, not as a crash.
    return "?";
}

// The bonus lines flying now (children of the layer at z 2000), by the points they carry.
std::vector<int> bonusLines(LevelModeLayer* layer) {
    std::vector<int> points;
    for (gf::Node* child : layer->getChildren())
        if (child->getLocalZOrder() == 2000) points.push_back(child->getTag());
    // The points come in child order, which the expected lists rely on. The list is empty when no
    // line is flying.
    return points;
}

// Lays a board without moves and steps until the level has ended (state 4).
void endLevel(CasualFixture& f, LevelModeLayer* layer, std::initializer_list<std::string> board, int gained, int score) {
    // The two scores feed different results: gainedScore decides the coins, displayScore is what
    // the end bonus is added to when the level is passed or failed. Both are set before the first
    // step, since the level can end on the next frames.
    BoardFixture::setBoard(layer, board);
    layer->gainedScore = gained;
    layer->displayScore = score;
    // ASSERT_TRUE needs a void function and leaves only this helper on failure; the calling test
    // carries on after it.
    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 4; }, 1));
}

// What the payout of one level looked like.
struct Payout {
    // Copied from one single frame, in the order of the layer's children.
    std::vector<int> lines;       // points of the bonus lines
    std::vector<int> coinSteps;   // the coin counter's changes, in order
    std::string bonusAtState3;    // the bonus label when the tiles start to go
    std::string remainingShown;
    bool panelDown = false, panelUp = false;
};

// Steps through the rest of the level end until the level is decided.
Payout runPayout(CasualFixture& f, LevelModeLayer* layer) {
    Payout p;
    int coins = Profile::playerData.coins;
    bool sawState3 = false;
    // The cap of 1200 frames ends the loop when state 6 never comes, so a stuck payout fails its
    // expectations instead of hanging the run.
    for (int i = 0; i < 60 * 20 && layer->gameState != 6; ++i) {
        f.h.frames(1);
        // Only the first frame of state 3 is sampled. The flag keeps later frames, when the labels
        // may have moved on, from overwriting the starting texts.
        if (layer->gameState == 3 && !sawState3) {
            sawState3 = true;
            p.bonusAtState3 = shown(layer->bonusLabel);
            p.remainingShown = shown(layer->remainingLabel);
            p.panelDown = static_cast<bool>(layer->panelDownAction);
        }
        // Taken on the first frame that shows any line and then kept. Reading on would lose lines
        // that have already landed, so the check depends on all lines of a payout being there
        // together.
        if (p.lines.empty()) p.lines = bonusLines(layer);
        // Each change is stored as a difference from the last value seen. Three coins landing on
        // separate frames give 1, 1, 1, while three credited in one frame would give a single 3.
        if (Profile::playerData.coins != coins) {
            p.coinSteps.push_back(Profile::playerData.coins - coins);
            coins = Profile::playerData.coins;
        }
        // Kept once seen, because the action is polled and may be finished before state 6.
        if (layer->panelUpAction) p.panelUp = true;
    }
    return p;
}

// One row of the table: the board and gained are the input, the rest is what must come out. The
// initializer_list does not own its strings; they live as long as the array initialised in place,
// so a row must not be copied out to outlive it.
struct EndCase {
    const char* name;
    std::initializer_list<std::string> board;  // no moves left
    int gained;
    int coins, bonus;
    std::vector<int> lines;
};

// The bonus in every row is 2000 - 20 * n * n for n tiles left, never below zero: 3 tiles give
// 2000 - 180 = 1820, 7 give 2000 - 980 = 1020, 10 give exactly 0, and 12 would give -880 and stay
// at 0. The coins follow other steps: the rows with three and five tiles earn 5 for 12000 points,
// while from six tiles on the rows show gained thousands rounded, 3400 giving 3 and 5600 giving 6.
TEST(CasualLevelEnd, CoinsBonusAndBonusLinesFollowTheTilesLeft) {
    GF_REQUIRE_CASUAL_CONTENT();
    // An emptied board pays ten lines falling by 40 from 380 to 20, together 2000. The rows with a
    // smaller bonus split it into two equal lines, such as 1820 into 910 and 910.
    const std::vector<int> ten = {380, 340, 300, 260, 220, 180, 140, 100, 60, 20};
    const EndCase cases[] = {
        {"no tile left", {}, 9000, 19, 2000, ten},
        {"three tiles", {"012"}, 12000, 5, 1820, {910, 910}},
        {"five tiles, the most that earn the five coins", {"01234"}, 12000, 5, 1500, {750, 750}},
        {"six tiles: the rounded score", {"012340"}, 3400, 3, 1280, {640, 640}},
        {"seven tiles", {"0123401"}, 2400, 2, 1020, {510, 510}},
        {"ten tiles", {"0123401234"}, 0, 0, 0, {}},
        {"twelve tiles", {"012340123401"}, 5600, 6, 0, {}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        CasualFixture f;
        LevelModeLayer* layer = f.startAt(1, 0);
        // Read after the start and before the end, so that only the reward of this level is in the
        // difference.
        const int coinsBefore = Profile::playerData.coins;
        endLevel(f, layer, c.board, c.gained, 0);
        EXPECT_EQ(layer->rewardCoins, c.coins);
        EXPECT_EQ(layer->endBonus, c.bonus);
        // Counted before the payout, during which the tiles leave the board.
        const int left = BoardFixture::tileCount(layer);
        EXPECT_EQ(layer->remainingCount, left);

        const Payout p = runPayout(f, layer);
        EXPECT_EQ(p.bonusAtState3, "2000");  // the panel starts at 2000 whatever is left
        EXPECT_EQ(p.remainingShown, std::to_string(left));
        EXPECT_TRUE(p.panelDown);
        EXPECT_TRUE(p.panelUp);
        EXPECT_EQ(p.lines, c.lines);
        // Checks the table against itself: the expected lines must add up to the expected bonus,
        // so a slip in a new row is noticed.
        EXPECT_EQ(std::accumulate(c.lines.begin(), c.lines.end(), 0), c.bonus);
        // Coins are credited one at a time as they land.
        EXPECT_EQ(p.coinSteps, std::vector<int>(static_cast<std::size_t>(c.coins), 1));
        EXPECT_EQ(Profile::playerData.coins, coinsBefore + c.coins);
        // The reward label has counted down to zero by the time the level is decided, also in the
        // rows that earn no coins.
        EXPECT_EQ(shown(layer->rewardCoinLabel), "0");
    }
}

// At state 4 the profile already holds the outcome including the bonus, although nothing has been
// paid on screen. Level 2 needs 3000: 1500 + 1820 = 3320 passes and moves on to level 3, while ten
// tiles add nothing and 1500 falls back to level 1 with score 0. Level 3 needs 5500, which 5400
// reaches only through the 2000 for an empty board.
TEST(CasualLevelEnd, TheProfileIsSettledAndTheSavedBoardEmptiedBeforeAnyAnimation) {
    const struct {
        const char* name;
        int level, score;
        std::initializer_list<std::string> board;
        int settledLevel, settledScore;
    } cases[] = {
        {"passed by the bonus", 2, 1500, {"012"}, 3, 1500 + 1820},
        {"failed", 2, 1500, {"0123401234"}, 1, 0},
        {"100 short with no tile left", 3, 5400, {}, 4, 7400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CasualFixture f;
        LevelModeLayer* layer = f.startAt(c.level, c.score);
        // Written after the start, because starting uses up a saved board. Without it the check
        // for an emptied board would pass even if nothing had been emptied.
        Profile::playerMatrixData.casualMatrix[0] = 3;  // something saved before
        Profile::saveData();
        endLevel(f, layer, c.board, 0, c.score);
        EXPECT_EQ(Profile::playerData.curLevel, c.settledLevel);
        EXPECT_EQ(Profile::playerData.curScore, c.settledScore);
        EXPECT_FALSE(Profile::validMatrixData());
        EXPECT_FALSE(layer->panelDownAction);  // the panel comes down 0.3 s later
    }
}

TEST(CasualLevelEnd, TheSettledScoreCountsTheLastBurstStillFlyingToTheLabel) {
    CasualFixture f;
    LevelModeLayer* layer = f.startAt(1, 1500);  // the target (1000) is already reached
    // Seven zeros burst for 245; what falls leaves thirteen tiles without a move (bonus 0).
    BoardFixture::setBoard(layer, {"1234123123", "0000000412"});
    // Row 0 is the last string, so this taps the seven zeros at the bottom. They are worth 5 * 7 *
    // 7 = 245, and the thirteen tiles left are too many for a bonus.
    f.tapCell(layer, 0, 0);
    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 4; }, 3));
    // Guards the point of the test: with no number in flight, the label would already hold the
    // whole score and the sum below would prove nothing.
    ASSERT_FALSE(layer->flyScores.empty());  // the level ended before the numbers arrived
    EXPECT_EQ(layer->endBonus, 0);
    EXPECT_EQ(Profile::playerData.curLevel, 2);
    EXPECT_EQ(Profile::playerData.curScore, 1500 + 245);
}

TEST(CasualLevelEnd, PassingByTheBonusAloneCelebratesDuringThePayoutThenTheNextLevelStarts) {
    CasualFixture f;
    LevelModeLayer* layer = f.startAt(1, 0);
    endLevel(f, layer, {}, 0, 0);
    EXPECT_EQ(Profile::playerData.curLevel, 2);
    EXPECT_EQ(Profile::playerData.curScore, 2000);

    // The third line (380 + 340 + 300) reaches the 1000 of level 1: the celebration saves the
    // board, by then empty, with the level not yet raised.
    ASSERT_TRUE(f.h.until([layer] { return layer->targetReached; }, 10));
    EXPECT_EQ(layer->gameState, 3);
    EXPECT_EQ(layer->displayScore, 1020);
    // The celebration's save puts the profile back from the settled level 2 and 2000 points to the
    // level still being paid out. The settled values must be there again at state 6, which is
    // checked below.
    EXPECT_EQ(Profile::playerData.curLevel, 1);
    EXPECT_EQ(Profile::playerData.curScore, 1020);
    EXPECT_FALSE(Profile::validMatrixData());
    EXPECT_TRUE((f.h.audio.countEffect("plinkett_levelcompelete.mp3") > 0));

    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 6; }, 10));
    EXPECT_TRUE((f.h.audio.countEffect("plinkett_success.mp3") > 0));
    EXPECT_EQ(layer->currentLevel, 2);
    EXPECT_EQ(layer->targetScore, 3000);
    // Cleared for the new level, whose 3000 the 2000 points carried over do not reach.
    EXPECT_FALSE(layer->targetReached);
    EXPECT_EQ(Profile::playerData.curLevel, 2);
    EXPECT_EQ(Profile::playerData.curScore, 2000);
    // The next level starts in the same layer on a fresh board.
    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 0; }, 5));
    EXPECT_EQ(gWorkingLayer.get(), layer);
    EXPECT_EQ(BoardFixture::tileCount(layer), 100);
    // The score runs on from level to level, while gainedScore counts a single level and starts
    // again at 0.
    EXPECT_EQ(layer->displayScore, 2000);
    EXPECT_EQ(layer->gainedScore, 0);
}

template <class T>
T* childOf(gf::Node* parent) {
    // Looks at direct children only and returns the first match. A null parent gives null, so a
    // scene that is not there fails the caller's check.
    if (parent)
        for (gf::Node* child : parent->getChildren())
            if (auto* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
}

// The prompt needs both a level of at least 6 and a stored rate of 0. Level 5 falls short of the
// first, and the second row for level 6 fails the second.
TEST(CasualLevelEnd, ALostLevelOpensTheResultAndFromLevelSixAsksForARatingUntilGiven) {
    const struct {
        int level;
        int rate;
        bool prompt;
    } cases[] = {{5, 0, false}, {6, 0, true}, {9, 0, true}, {6, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " rate " << c.rate);
        CasualFixture f;
        f.h.store.setInt("rate", c.rate);
        LevelModeLayer* layer = f.startAt(c.level, 100);
        endLevel(f, layer, {"0123401234"}, 0, 100);
        ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 6; }, 15));
        EXPECT_EQ(f.h.audio.countEffect("plinkett_fail.mp3"), 1);
        EXPECT_EQ(Profile::playerData.curLevel, 1);
        EXPECT_EQ(Profile::playerData.curScore, 0);
        f.h.seconds(0.6);  // the fade
        // From here on the layer pointer must not be used, since the level scene has been
        // replaced.
        EXPECT_EQ(gWorkingLayer.get(), nullptr);
        auto* result = childOf<ResultDialog>(f.h.scene());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->resultMode, kModeCasual);
        // The result keeps the score that was played, although the profile was already set back to
        // 0.
        EXPECT_EQ(result->finalScore, 100);
        auto* prompt = childOf<ConfirmDialog>(f.h.scene());
        EXPECT_EQ(prompt != nullptr, c.prompt);
        if (prompt) {
            EXPECT_EQ(prompt->getLocalZOrder(), 3005);
        }
    }
}

TEST(CasualLevelEnd, TheRatingPromptsYesWorksAfterTheLayerIsGone) {
    GF_REQUIRE_CASUAL_CONTENT();
    CasualFixture f;
    LevelModeLayer* layer = f.startAt(6, 100);
    endLevel(f, layer, {"0123401234"}, 0, 100);
    // Waiting for the pointer to clear makes sure the answer below is handled with no level layer
    // left to lean on.
    ASSERT_TRUE(f.h.until([] { return gWorkingLayer.get() == nullptr; }, 15));
    auto* prompt = childOf<ConfirmDialog>(f.h.scene());
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(prompt->promptRoot, nullptr);
    CasualFixture::press(gf::ui::Widget::seekByName(prompt->promptRoot, "btnyes"));
    EXPECT_EQ(f.h.store.getInt("rate", 0), 1);
    EXPECT_EQ(f.bridge.count("openURL"), 1);
    f.h.frames(1);
    EXPECT_EQ(childOf<ConfirmDialog>(f.h.scene()), nullptr);

    // The result's restart starts a new game from level 1.
    auto* result = childOf<ResultDialog>(f.h.scene());
    ASSERT_NE(result, nullptr);
    gf::ui::Widget* restart = gf::ui::Widget::seekByName(result->resultRoot, "btnrestart");
    ASSERT_NE(restart, nullptr);
    f.h.tap(restart->getWorldPosition());
    // The pointer is tested first because it stays null until the new layer exists.
    ASSERT_TRUE(f.h.until([] { return gWorkingLayer.get() && gWorkingLayer->gameState == 0; }, 5));
    EXPECT_EQ(gWorkingLayer->currentLevel, 1);
    EXPECT_EQ(gWorkingLayer->displayScore, 0);
}

// The handlers are called without a layer and with a null sender, so they may depend on neither.
// Answering no leaves rate at 0, which means a later lost level asks again; only yes stores 1. Yes
// comes last because it changes the value the earlier checks read.
TEST(CasualLevelEnd, TheRatingAnswersActOnlyWhenTheTouchEnds) {
    CasualFixture f;
    LevelModeLayer::onRateYes(nullptr, gf::ui::TouchEventType::Began);
    LevelModeLayer::onRateNo(nullptr, gf::ui::TouchEventType::Ended);
    EXPECT_EQ(f.h.store.getInt("rate", 0), 0);
    EXPECT_EQ(f.bridge.count("openURL"), 0);
    LevelModeLayer::onRateYes(nullptr, gf::ui::TouchEventType::Ended);
    EXPECT_EQ(f.h.store.getInt("rate", 0), 1);
}

// The saved board is a flat array of ten cells a row, starting at the bottom row, with -1 for an
// empty cell. The bottom string 0012 therefore fills cells 0 to 3 and 1234 starts at cell 10. The
// pair of zeros leaves a move, so the level stays in play while it is saved.
TEST(CasualSaving, TheBackgroundSavesBoardLevelAndScoreDuringPlayButNotDuringTheLevelEnd) {
    CasualFixture f;
    AppDelegate delegate;
    LevelModeLayer* layer = f.startAt(4, 6100);
    BoardFixture::setBoard(layer, {"1234", "0012"});
    layer->displayScore = 6200;
    delegate.applicationDidEnterBackground();
    delegate.applicationWillEnterForeground();
    const std::int32_t* saved = Profile::playerMatrixData.casualMatrix;
    EXPECT_EQ((std::vector<int>(saved, saved + 5)), (std::vector<int>{0, 0, 1, 2, -1}));
    EXPECT_EQ((std::vector<int>(saved + 10, saved + 15)), (std::vector<int>{1, 2, 3, 4, -1}));
    EXPECT_EQ(Profile::playerData.curLevel, 4);
    EXPECT_EQ(Profile::playerData.curScore, 6200);
    EXPECT_EQ(Profile::playerData.casualMaxScore, 6200);
    // The store holds it, not only the profile in memory.
    Profile::resetMatrixData();
    // The copy in memory was cleared just before, so a board found after loading can only have
    // come from the store.
    Profile::loadData();
    EXPECT_TRUE(Profile::validMatrixData());

    // The level ends: the saved board is emptied at once and stays so in the background.
    BoardFixture::setBoard(layer, {"0123401234"});
    ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 4; }, 1));
    // The order matters: state 4 already holds, and state 3 follows it. Reversed, the wait for 4
    // would come too late.
    for (int state : {4, 3}) {
        ASSERT_TRUE(f.h.until([layer, state] { return layer->gameState == state; }, 5));
        delegate.applicationDidEnterBackground();
        delegate.applicationWillEnterForeground();
        EXPECT_FALSE(Profile::validMatrixData());
        EXPECT_EQ(Profile::playerData.curLevel, 1);  // the failed level as it was settled
        // Nor does the pause button open anything while the level ends.
        if (gf::ui::Widget* pause = CasualFixture::widget(layer, "btnpause")) {
            CasualFixture::press(pause);
            EXPECT_EQ(childOf<PauseDialog>(layer), nullptr);
        }
    }
}

TEST(CasualSaving, ContinuingRestoresTheSavedBoardAndTheProfilesLevelAndScore) {
    CasualFixture f;
    Profile::setCurLevel(7);
    Profile::setCurScore(23456);
    for (int i = 0; i < 100; ++i) Profile::playerMatrixData.casualMatrix[i] = -1;
    // Cells 0 and 1 form a pair, which keeps a move on the restored board. Cells 10 and 99 check
    // the mapping to row and column: 10 is row 1, column 0, and 99 is row 9, column 9.
    Profile::playerMatrixData.casualMatrix[0] = 2;
    Profile::playerMatrixData.casualMatrix[1] = 2;
    Profile::playerMatrixData.casualMatrix[10] = 4;
    Profile::playerMatrixData.casualMatrix[99] = 1;
    Profile::saveData();
    ASSERT_TRUE(Profile::matrixProgressValid);

    LevelModeLayer* layer = f.startCasual();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->currentLevel, 7);
    EXPECT_EQ(layer->displayScore, 23456);
    // No target was stored; it comes from level 7, and the restored score may already lie above
    // it.
    EXPECT_EQ(layer->targetScore, 15000);
    EXPECT_EQ(BoardFixture::tileCount(layer), 4);
    ASSERT_NE(layer->elementAt(9, 9), nullptr);
    EXPECT_EQ(layer->elementAt(9, 9)->getImgIndex(), 1);
    EXPECT_EQ(layer->elementAt(1, 0)->getImgIndex(), 4);
    EXPECT_FLOAT_EQ(layer->elementAt(0, 0)->getScale(), 0.89f);
    EXPECT_FALSE(Profile::validMatrixData());  // consumed by the new game
    EXPECT_FALSE(layer->restoreSaved);
}

TEST(CasualSaving, ProgressOfALevelAloneOrARefusedContinueDealsANewBoard) {
    const struct {
        const char* name;
        bool savedBoard;
        bool restore;  // what the progress prompt set
    } cases[] = {{"level only", false, true}, {"continue refused", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CasualFixture f;
        Profile::setCurLevel(2);
        if (c.savedBoard) Profile::playerMatrixData.casualMatrix[0] = 3;
        Profile::saveData();
        // A level above the first counts as progress even without a saved board, so the start
        // cannot take this flag to mean that there are tiles to restore.
        ASSERT_TRUE(Profile::matrixProgressValid);
        f.h.engine.runWithScene(LevelModeLayer::createScene());
        LevelModeLayer* layer = gWorkingLayer.get();
        ASSERT_TRUE(layer->restoreSaved);
        // Has to happen before the board is laid, which is why the scene is created directly and
        // stopped here. The level from the profile is kept in both cases; only the tiles are dealt
        // anew.
        layer->setRestoreSaved(c.restore);
        ASSERT_TRUE(f.h.until([layer] { return layer->gameState == 0; }, 5));
        EXPECT_EQ(BoardFixture::tileCount(layer), 100);
        EXPECT_EQ(layer->currentLevel, 2);
    }
}

}  // namespace
